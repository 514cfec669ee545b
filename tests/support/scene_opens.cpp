#include "support/scene_opens.h"

#include <algorithm>
#include <mutex>

#include "platform/host/log.h"

namespace testsupport {

namespace {

struct Asked {
    std::mutex lock;
    std::vector<std::string> names;
};

Asked &TheAsked() {
    static Asked *a = new Asked; // lines may still come during exit
    return *a;
}

// The scene table's line for each request: I/SceneTable: opening "<name>"
void Note(const std::string &line) {
    static const std::string kHead = "I/SceneTable: opening \"";
    if (line.compare(0, kHead.size(), kHead) != 0 || line.size() < kHead.size() + 1 || line.back() != '"')
        return;
    Asked &a = TheAsked();
    std::lock_guard<std::mutex> g(a.lock);
    a.names.push_back(line.substr(kHead.size(), line.size() - kHead.size() - 1));
}

// Watches from the program's start, so requests before a test's first look are seen too.
const int s_nObserver = host::addLogObserver(Note);

} // namespace

std::vector<std::string> OpenedSceneNames() {
    (void)s_nObserver;
    Asked &a = TheAsked();
    std::lock_guard<std::mutex> g(a.lock);
    return a.names;
}

int OpenedSceneCount(const std::string &name) {
    const std::vector<std::string> names = OpenedSceneNames();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

void ForgetOpenedScenes() {
    Asked &a = TheAsked();
    std::lock_guard<std::mutex> g(a.lock);
    a.names.clear();
}

} // namespace testsupport
