#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The 21 item tables and the pool's settings files, written under a writable folder at the
// paths the readers open ("settings/item/..."). Every table starts with a full-width header
// and one valid default row: texts non-empty, genre and detail those of the table, other
// integers 0. The settings files are written only when something was set for them.
class ItemTableWriter {
public:
    // The 21 file names in load order: the 18 equipment tables by detail type, then
    // "GoldEquip.txt", "potion.txt", "General.txt".
    static const std::vector<std::string> &TableNames();
    // Columns of a table (46, 58, 19 or 12), 0 for an unknown name.
    static int Columns(const std::string &table);
    // The first column of an equipment row's base ranges: type, minimum and maximum of each.
    static constexpr int kBaseRangeColumn = 13;

    explicit ItemTableWriter(std::string root) : m_root(std::move(root)) {}

    // Cell of record n (line n + 2), column 1-based; earlier missing records become default
    // rows. An empty value leaves the cell empty.
    ItemTableWriter &Cell(const std::string &table, int record, int column, const std::string &value);
    // Several cells of one record: {column, value}.
    ItemTableWriter &Row(const std::string &table, int record, const std::map<int, std::string> &cells);
    // Exactly n records, default rows added or dropped at the end.
    ItemTableWriter &Records(const std::string &table, int n);
    ItemTableWriter &HeaderOnly(const std::string &table) { return Records(table, 0); }
    ItemTableWriter &HeaderColumns(const std::string &table, int n);
    ItemTableWriter &Missing(const std::string &table);

    // "magicattrib_ge.txt" line (2 and up) with {column, value} cells; the file is written once
    // any line is set.
    ItemTableWriter &GoldMagicLine(int line, const std::map<int, std::string> &cells);
    // "AbradeRate.ini" key of section "Main".
    ItemTableWriter &Abrade(const std::string &key, const std::string &value);
    // "EnhanceRate.txt" data rows (columns 1..4); header only for an empty list.
    ItemTableWriter &EnhanceRows(const std::vector<std::vector<std::string>> &rows);

    // Writes everything; false when a file cannot be written. Missing tables are deleted.
    bool Write() const;
    // Full disk path of a file of the item folder.
    std::string PathOf(const std::string &name) const;

private:
    struct Table {
        std::vector<std::vector<std::string>> rows; // data rows, full width
        int headerColumns = 0;
        bool missing = false;
    };
    Table &Get(const std::string &table);
    static std::vector<std::string> DefaultRow(const std::string &table);

    std::string m_root;
    std::map<std::string, Table> m_tables;
    std::map<int, std::map<int, std::string>> m_goldMagic;
    std::vector<std::pair<std::string, std::string>> m_abrade;
    bool m_bEnhance = false;
    std::vector<std::vector<std::string>> m_enhance;
};

} // namespace testsupport
