/*
 * Builds the text of the ground object tables and passes it to WriteLogical, whose result the
 * writers return. ObjDataText expands sparse column maps into rows of full width, so a test names
 * just the cells it cares about.
 */
#include "support/obj_table_writer.h"

#include "support/map_writer.h"
#include "support/tab_writer.h"

namespace testsupport {

namespace {
constexpr int kColumns = 54;
}

std::string ObjDataText(const std::vector<ObjDataRow> &rows) {
    std::vector<std::vector<std::string>> table;
    std::vector<std::string> header;
    for (int c = 1; c <= kColumns; ++c)
        header.push_back("c" + std::to_string(c));
    table.push_back(header);
    for (const ObjDataRow &row : rows) {
        std::vector<std::string> cells(kColumns);
        // Keys are 1-based, so column 3 lands in cells[2]. Keys below 1 or above 54 are dropped
        // without notice, which keeps the write inside the row.
        for (auto &cell : row)
            if (cell.first >= 1 && cell.first <= kColumns)
                cells[cell.first - 1] = cell.second;
        table.push_back(cells);
    }
    return TabText(table);
}

bool WriteObjData(const std::string &root, const std::vector<ObjDataRow> &rows) {
    return WriteLogical(root, "\\settings\\obj\\ObjData.txt", ObjDataText(rows));
}

bool WriteMoneyObj(const std::string &root) {
    return WriteLogical(root, "\\settings\\obj\\MoneyObj.txt", TabText({{"Name", "Image"}, {"coin", "coin.spr"}}));
}

bool WriteObjNameColor(const std::string &root, const std::string &text) {
    return WriteLogical(root, "\\settings\\obj\\ObjNameColor.ini", text);
}

} // namespace testsupport
