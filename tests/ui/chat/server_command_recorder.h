/*
 * Records what the command reader asks of its sink, so that a test can compare the calls as plain
 * texts in their order. Each override adds one text to the call list, and those that receive a
 * record also keep a copy of it for a closer look. City records work the other way round: the sink
 * hands out a pointer and the reader fills the record in place. Nothing is cleared between
 * commands unless the test or a clear command does it.
 */
#pragma once

// A sink of the server's text commands that keeps each command as a text ("Name arg ...") and
// the records they fill; the city-war records are its own.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ui/chat/server_command.h"

namespace chattest {

class ServerCommandRecorder : public KServerCommandSink {
public:
    std::vector<std::string> calls;
    // Zeroed at the start and kept from one command to the next, so a test can see which fields a
    // short command left alone.
    KCityWarInfo cities[CITY_WAR_COUNT] = {};
    std::vector<KGaugeCommand> gauges;
    std::vector<KCampaignInfo> infos;
    // Keyed by id, so a second entry with the same id replaces the first.
    std::map<int, KCampaignInfo> children;
    std::vector<KTaskIndex> indexes;
    std::vector<KTaskInfo> tasks;
    // Set by the test as the answer of OnBattleMap. The question itself is not recorded as a call.
    bool battle = false;

    void ShowText(const char *pText, int nSeconds) override { Add("ShowText", pText, std::to_string(nSeconds)); }
    void WalkTo(int nX, int nY) override { Add("WalkTo", std::to_string(nX), std::to_string(nY)); }
    void InstantSprite(const char *pPath) override { Add("InstantSprite", pPath); }
    void OpenWindow(const char *pName) override { Add("OpenWindow", pName); }
    void CloseWindow(const char *pName) override { Add("CloseWindow", pName); }
    // The request is recorded before the range check, so even a city outside the array leaves a
    // trace, although it gets no record.
    KCityWarInfo *CityWarRecord(int nCity) override {
        Add("CityWar", std::to_string(nCity));
        return nCity >= 0 && nCity < CITY_WAR_COUNT ? &cities[nCity] : nullptr;
    }
    void RemoveSkillSettings() override { Add("RemoveSkillSettings"); }
    void AddGauge(const KGaugeCommand &g) override {
        gauges.push_back(g);
        Add("AddGauge");
    }
    void ShowLadder(const char *pDescription) override { Add("ShowLadder", pDescription); }
    void SetFlagMap(const char *pText) override { Add("SetFlagMap", pText); }
    bool OnBattleMap() override { return battle; }
    void CampaignInfo(const KCampaignInfo &info) override {
        infos.push_back(info);
        Add("CampaignInfo");
    }
    void LeaveCampaign() override { Add("LeaveCampaign"); }
    void CampaignChild(int nId, const KCampaignInfo &child) override {
        children[nId] = child;
        Add("CampaignChild", std::to_string(nId));
    }
    void ClearCampaignChildren() override {
        children.clear();
        Add("ClearCampaignChildren");
    }
    // Copies the record, because the pointer need not stay valid after the call.
    void TaskIndex(KTaskIndex *p) override {
        indexes.push_back(*p);
        Add("TaskIndex");
    }
    void TaskInfo(KTaskInfo *p) override {
        tasks.push_back(*p);
        Add("TaskInfo");
    }
    void TaskReload(const char *pWhat) override { Add("TaskReload", pWhat); }
    void TaskTrack(const char *pText) override { Add("TaskTrack", pText); }
    void AutoPlay(const char *pWhat) override { Add("AutoPlay", pWhat); }
    void TargetName(const char *pName) override { Add("TargetName", pName); }
    void Interactive(const char *pNpcName) override { Add("Interactive", pNpcName); }
    void Sound(const char *pFile) override { Add("Sound", pFile); }

private:
    // Empty arguments leave no space behind, so a call with an empty path reads as the bare name,
    // such as "InstantSprite".
    void Add(const std::string &name, const std::string &a = "", const std::string &b = "") {
        std::string s = name;
        for (const std::string *p : {&a, &b})
            if (!p->empty())
                s += " " + *p;
        calls.push_back(s);
    }
};

} // namespace chattest
