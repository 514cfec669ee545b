/*
 * Answers script queries from values the test has set, and turns core notifications into records
 * it can read later. Text answers go through CopyOut, which keeps them within the caller's buffer.
 */
#include "support/script_services_recorder.h"

#include <cstring>

namespace testsupport {

namespace {
void CopyOut(const std::string &s, char *out, int size) {
    if (!out || size <= 0)
        return;
    // One byte is kept for the terminator, so a size of 4 cuts "abcdef" to "abc".
    size_t n = s.size() < static_cast<size_t>(size - 1) ? s.size() : static_cast<size_t>(size - 1);
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}
} // namespace

void ScriptServicesRecorder::GetPlayerFaction(char *pBuffer, int nSize) { CopyOut(faction, pBuffer, nSize); }

bool ScriptServicesRecorder::GetWorldNameFromID(unsigned nMapId, char *pName, unsigned nSize) {
    auto it = worldNames.find(nMapId);
    // An unknown id gives an empty name, yet the call still returns true.
    CopyOut(it == worldNames.end() ? std::string() : it->second, pName, static_cast<int>(nSize));
    return true;
}

bool ScriptServicesRecorder::GetNpcSettingString(int nRow, const char *pColumn, char *pOut, int nSize) {
    auto it = npcNames.find(nRow);
    if (it == npcNames.end() || std::strcmp(pColumn, "Name") != 0) {
        CopyOut("", pOut, nSize);
        return false;
    }
    CopyOut(it->second, pOut, nSize);
    return true;
}

void ScriptServicesRecorder::CoreDataChanged(unsigned nId, uintptr_t p1, intptr_t) {
    Notify n;
    // A plain Notify may leave these two indeterminate; zeroing them gives notifications of other
    // kinds a fixed content.
    std::memset(&n.index, 0, sizeof(n.index));
    std::memset(&n.info, 0, sizeof(n.info));
    n.id = nId;
    // The id decides what p1 points at; the struct or text is copied into the record.
    if (nId == script_ids::CORE_NOTIFY_TASK_INDEX)
        n.index = *reinterpret_cast<const KTaskIndex *>(p1);
    else if (nId == script_ids::CORE_NOTIFY_TASK_INFO)
        n.info = *reinterpret_cast<const KTaskInfo *>(p1);
    else if (nId == script_ids::CORE_NOTIFY_TASK_TRACK)
        n.text = reinterpret_cast<const char *>(p1);
    notifications.push_back(n);
}

} // namespace testsupport
