#pragma once

// Scene-place obstacles for the movement tests and benchmarks: the 5 x 3 process area of
// region records around a focus region, filled from obstacle pictures
// (support/obstacle_picture.h) through the region records' own section readers and point
// queries, answering a fake scene place's obstacle and trap queries. Outside the area the
// obstacle queries answer 1 and the trap query 0, as the scene place does. No loader thread.
// It counts the queries it answers and can record them for a replay. Header-only: it needs the
// core, which testsupport does not link.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/world/scene_place_region.h"
#include "support/core_fakes.h"
#include "support/obstacle_picture.h"

namespace testsupport {

class PicturePlace final : public iObstacleSource {
public:
    enum { AREA_W = 5, AREA_H = 3, REGION_W = 512, REGION_H = 1024 };

    struct Query {
        int kind; // 0 GetObstacleInfo, 1 GetObstacleInfoMin, 2 GetTrapInfo
        int x, y, fx, fy;
    };

    // Answers the fake scene place's obstacle and trap queries while it lives.
    PicturePlace(FakeScenePlace &place, int nFocusX, int nFocusY)
        : m_Place(place), m_nFocusX(nFocusX), m_nFocusY(nFocusY), m_Regions(new KScenePlaceRegionC[AREA_W * AREA_H]) {
        for (int i = 0; i < AREA_W * AREA_H; ++i) {
            m_Regions[i].ToLoad(nFocusX - 2 + i % AREA_W, nFocusY - 1 + i / AREA_W);
            m_Regions[i].LoadRe("\\maps\\picture"); // no files: an empty region at its place
        }
        m_Place.pSource = this;
    }
    ~PicturePlace() { m_Place.pSource = nullptr; }
    PicturePlace(const PicturePlace &) = delete;
    PicturePlace &operator=(const PicturePlace &) = delete;

    // Loads the picture whose top-left cell is the first cell of region (rx0, ry0); regions of
    // the picture outside the area are ignored, the others are replaced.
    void Draw(int rx0, int ry0, const std::vector<std::string> &rows) {
        for (auto &[key, s] : PictureToSections(rx0, ry0, rows)) {
            KScenePlaceRegionC *p = Region(key.first, key.second);
            if (!p)
                continue;
            p->LoadObstacle(s.obstacles.data(), s.obstacles.size());
            p->LoadTrap(s.traps.data(), s.traps.size());
        }
    }

    // The scene place's answers, counted.
    int GetObstacleInfo(int x, int y) {
        Count(0, x, y, 0, 0);
        const KScenePlaceRegionC *p = At(x, y);
        return p ? p->GetObstacleInfo(x, y) : 1;
    }
    int GetObstacleInfoMin(int x, int y, int fx, int fy) {
        Count(1, x, y, fx, fy);
        if (minPredicate)
            return minPredicate(x, y);
        const KScenePlaceRegionC *p = At(x, y);
        return p ? p->GetObstacleInfoMin(x, y, fx, fy) : 1;
    }
    int GetTrapInfo(int x, int y) {
        Count(2, x, y, 0, 0);
        const KScenePlaceRegionC *p = At(x, y);
        return p ? p->GetTrapInfo(x, y) : 0;
    }
    int Obstacle(int x, int y) override { return GetObstacleInfo(x, y); }
    int ObstacleMin(int x, int y, int fx, int fy) override { return GetObstacleInfoMin(x, y, fx, fy); }
    int Trap(int x, int y) override { return GetTrapInfo(x, y); }

    // Answers the recorded queries again, without counting; the sum of the answers.
    long long Replay(const std::vector<Query> &queries) const {
        long long sum = 0;
        for (const Query &q : queries) {
            const KScenePlaceRegionC *p = At(q.x, q.y);
            if (q.kind == 0)
                sum += p ? p->GetObstacleInfo(q.x, q.y) : 1;
            else if (q.kind == 1)
                sum += p ? p->GetObstacleInfoMin(q.x, q.y, q.fx, q.fy) : 1;
            else
                sum += p ? p->GetTrapInfo(q.x, q.y) : 0;
        }
        return sum;
    }

    // Queries answered, by kind, since the last reset.
    long long nObstacleQueries = 0, nObstacleMinQueries = 0, nTrapQueries = 0;
    void ResetCounts() { nObstacleQueries = nObstacleMinQueries = nTrapQueries = 0; }
    // While set, every answered query is appended.
    bool bRecord = false;
    std::vector<Query> queries;
    // Steering cases without a picture: when set, answers GetObstacleInfoMin instead.
    std::function<int(int, int)> minPredicate;

private:
    void Count(int kind, int x, int y, int fx, int fy) {
        (kind == 0 ? nObstacleQueries : kind == 1 ? nObstacleMinQueries : nTrapQueries) += 1;
        if (bRecord)
            queries.push_back(Query{kind, x, y, fx, fy});
    }
    KScenePlaceRegionC *Region(int rx, int ry) const {
        const int dx = rx - m_nFocusX + 2, dy = ry - m_nFocusY + 1;
        if (dx < 0 || dx >= AREA_W || dy < 0 || dy >= AREA_H)
            return nullptr;
        return &m_Regions[dy * AREA_W + dx];
    }
    KScenePlaceRegionC *At(int x, int y) const {
        if (x < 0 || y < 0)
            return nullptr;
        return Region(x / REGION_W, y / REGION_H);
    }

    FakeScenePlace &m_Place;
    int m_nFocusX, m_nFocusY;
    std::unique_ptr<KScenePlaceRegionC[]> m_Regions;
};

} // namespace testsupport
