#pragma once

// The ground objects' settings: "\settings\obj\ObjData.txt" (54 columns, a header row, then
// one row per data id from 1), "\settings\obj\MoneyObj.txt" and "\settings\obj\ObjNameColor.ini".

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// One table row: 1-based column -> cell text; columns left out stay empty.
using ObjDataRow = std::map<int, std::string>;

// The header row names the columns "c1" .. "c54"; row k + 2 is rows[k] (data id k + 1).
std::string ObjDataText(const std::vector<ObjDataRow> &rows);
bool WriteObjData(const std::string &root, const std::vector<ObjDataRow> &rows);
bool WriteMoneyObj(const std::string &root);
bool WriteObjNameColor(const std::string &root, const std::string &text);

} // namespace testsupport
