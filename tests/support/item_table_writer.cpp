/*
 * Collects edits to the item tables in memory and writes them out as tab-separated and ini files
 * in one go. Setters return the writer so calls can be chained, and they touch only the members;
 * nothing reaches the disk before Write. A table gets an entry in m_tables when first edited,
 * starting from one default row, and Write produces the same default content for tables nobody
 * edited. The three settings files are written only if something was set for them.
 */
#include "support/item_table_writer.h"

#include <algorithm>
#include <unistd.h>

#include "support/files.h"
#include "support/ini_writer.h"
#include "support/tab_writer.h"

namespace testsupport {

namespace {

const char kGold[] = "GoldEquip.txt";
const char kMedicine[] = "potion.txt";
const char kOther[] = "General.txt";

// The position among the first 18 names is the detail type, so "Boot.txt" gives 5. Reordering
// TableNames changes these numbers.
int DetailOf(const std::string &table) {
    const auto &names = ItemTableWriter::TableNames();
    for (int i = 0; i < 18; ++i)
        if (names[static_cast<size_t>(i)] == table)
            return i;
    return 0;
}

} // namespace

const std::vector<std::string> &ItemTableWriter::TableNames() {
    static const std::vector<std::string> names = {
        "MeleeWeapon.txt", "RangeWeapon.txt", "Armor.txt",   "Ring.txt",  "Amulet.txt", "Boot.txt",   "Belt.txt",
        "Helm.txt",        "Cuff.txt",        "Pendant.txt", "Horse.txt", "Mask.txt",   "Mantle.txt", "Signet.txt",
        "Shipin.txt",      "Hoods.txt",       "Coat.txt",    "Book.txt",  kGold,        kMedicine,    kOther,
    };
    return names;
}

int ItemTableWriter::Columns(const std::string &table) {
    if (table == kGold)
        return 58;
    if (table == kMedicine)
        return 19;
    if (table == kOther)
        return 12;
    for (int i = 0; i < 18; ++i)
        if (TableNames()[static_cast<size_t>(i)] == table)
            return 46;
    return 0;
}

// The table must be one of the listed names, because the row's width comes from Columns and fixed
// cells are filled without a check. Indexes here are 0-based, so row[1] is column 2 for Cell.
std::vector<std::string> ItemTableWriter::DefaultRow(const std::string &table) {
    std::vector<std::string> row(static_cast<size_t>(Columns(table)), "0");
    row[0] = "name";
    if (table == kOther) {
        row[1] = "2";
        row[3] = "pic.spr";
        row[7] = "intro";
        row[8] = "script.lua";
    } else {
        row[1] = table == kMedicine ? "1" : "0";
        row[2] = std::to_string(table == kGold || table == kMedicine ? 0 : DetailOf(table));
        row[4] = "pic.spr";
        row[8] = "intro";
    }
    return row;
}

// Creates the entry on first use. The reference stays valid while other tables are added, since
// std::map does not move its elements.
ItemTableWriter::Table &ItemTableWriter::Get(const std::string &table) {
    auto it = m_tables.find(table);
    if (it == m_tables.end()) {
        Table t;
        t.rows.push_back(DefaultRow(table));
        t.headerColumns = Columns(table);
        it = m_tables.emplace(table, t).first;
    }
    return it->second;
}

ItemTableWriter &ItemTableWriter::Cell(const std::string &table, int record, int column, const std::string &value) {
    Table &t = Get(table);
    // Setting record 4 of a fresh table adds default records 1 to 4 after the existing record 0.
    while (static_cast<int>(t.rows.size()) <= record)
        t.rows.push_back(DefaultRow(table));
    auto &row = t.rows[static_cast<size_t>(record)];
    // Columns past the row's end are added as empty texts, not "0"; the header keeps its own
    // width.
    if (column > static_cast<int>(row.size()))
        row.resize(static_cast<size_t>(column));
    row[static_cast<size_t>(column - 1)] = value;
    return *this;
}

ItemTableWriter &ItemTableWriter::Row(const std::string &table, int record, const std::map<int, std::string> &cells) {
    // Taking the larger size keeps Records from dropping later rows, and creates the record even
    // when cells is empty.
    Records(table, std::max(record + 1, static_cast<int>(Get(table).rows.size())));
    for (auto &c : cells)
        Cell(table, record, c.first, c.second);
    return *this;
}

ItemTableWriter &ItemTableWriter::Records(const std::string &table, int n) {
    Table &t = Get(table);
    t.rows.resize(static_cast<size_t>(n), DefaultRow(table));
    return *this;
}

ItemTableWriter &ItemTableWriter::HeaderColumns(const std::string &table, int n) {
    // Only the header changes, so it can be narrower or wider than the data rows.
    Get(table).headerColumns = n;
    return *this;
}

ItemTableWriter &ItemTableWriter::Missing(const std::string &table) {
    Get(table).missing = true;
    return *this;
}

ItemTableWriter &ItemTableWriter::GoldMagicLine(int line, const std::map<int, std::string> &cells) {
    for (auto &c : cells)
        m_goldMagic[line][c.first] = c.second;
    return *this;
}

ItemTableWriter &ItemTableWriter::Abrade(const std::string &key, const std::string &value) {
    m_abrade.emplace_back(key, value);
    return *this;
}

ItemTableWriter &ItemTableWriter::EnhanceRows(const std::vector<std::vector<std::string>> &rows) {
    // A flag of its own lets an empty list still produce a file with just the header.
    m_bEnhance = true;
    m_enhance = rows;
    return *this;
}

std::string ItemTableWriter::PathOf(const std::string &name) const {
    return m_root + "/settings/item/" + name;
}

bool ItemTableWriter::Write() const {
    for (const auto &name : TableNames()) {
        auto it = m_tables.find(name);
        Table t;
        if (it != m_tables.end()) {
            t = it->second;
        } else {
            t.rows.push_back(DefaultRow(name));
            t.headerColumns = Columns(name);
        }
        // The flag wins over any rows set. The result of unlink is ignored, so a file that is
        // already absent does not count as a failure.
        if (t.missing) {
            ::unlink(PathOf(name).c_str());
            continue;
        }
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> header;
        for (int c = 1; c <= t.headerColumns; ++c)
            header.push_back("c" + std::to_string(c));
        rows.push_back(header);
        rows.insert(rows.end(), t.rows.begin(), t.rows.end());
        if (!WriteFile(PathOf(name), TabText(rows)))
            return false;
    }
    if (!m_goldMagic.empty()) {
        int last = m_goldMagic.rbegin()->first;
        std::vector<std::vector<std::string>> rows(static_cast<size_t>(last), std::vector<std::string>(10, "0"));
        for (int c = 0; c < 10; ++c)
            rows[0][static_cast<size_t>(c)] = "h" + std::to_string(c + 1);
        for (auto &line : m_goldMagic) {
            if (line.first < 2)
                continue;
            auto &row = rows[static_cast<size_t>(line.first - 1)];
            for (auto &c : line.second) {
                // Cells added to reach a column past 10 are "0", and only this row grows.
                if (c.first > static_cast<int>(row.size()))
                    row.resize(static_cast<size_t>(c.first), "0");
                row[static_cast<size_t>(c.first - 1)] = c.second;
            }
        }
        if (!WriteFile(PathOf("magicattrib_ge.txt"), TabText(rows)))
            return false;
    }
    // An early false leaves the files already written in place.
    if (!m_abrade.empty() && !WriteFile(PathOf("AbradeRate.ini"), IniText({{"Main", m_abrade}})))
        return false;
    if (m_bEnhance) {
        std::vector<std::vector<std::string>> rows = {{"Id", "A", "B", "C"}};
        rows.insert(rows.end(), m_enhance.begin(), m_enhance.end());
        if (!WriteFile(PathOf("EnhanceRate.txt"), TabText(rows)))
            return false;
    }
    return true;
}

} // namespace testsupport
