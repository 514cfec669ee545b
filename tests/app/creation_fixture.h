/*
 * Extends the login fixture's state instead of building its own: SetUp() lets the base run first,
 * then merges layouts, adds art to the base's pak and reopens it. Tests write their place list
 * with WritePlaces() or WriteThreePlaces(), and vary the art by overriding creationArt().
 */
#pragma once

// The fixture of the native place and role creation tests: the login fixture with the
// creation kit's layouts and art, the two scenes registered by name, and the place globals
// reset after each test.

#include "app/creation_scenes.h"
#include "app/new_player.h"
#include "app/sel_native_place.h"
#include "login_fixture.h"
#include "support/creation_kit.h"
#include "support/files.h"

namespace logintest {

class CreationSceneTest : public LoginSceneTest {
protected:
    void SetUp() override {
        LoginSceneTest::SetUp();
        // A failed ASSERT in the base leaves only the base's function, so it has to be checked
        // here before its state is used.
        if (HasFatalFailure())
            return;
        testsupport::LayoutTable layouts = testsupport::LoginLayouts();
        // Merged into the login layouts, so the files written next hold both sets.
        testsupport::MergeLayouts(layouts, testsupport::CreationLayouts());
        ASSERT_TRUE(testsupport::WriteLayoutFiles(root(), layouts));
        ASSERT_TRUE(testsupport::AddCreationArt(pak, creationArt()));
        // Opened after the art is added, and before the image store and frame information are
        // reset, so later look-ups start from the extended pak.
        ASSERT_TRUE(pak.Open());
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        g_RegisterCreationScenes();
        // Both globals outlive a test, so they are set here as well as in TearDown().
        nPlaceId = NATIVE_PLACE_DEFAULT;
        nNativePlaceId = NATIVE_PLACE_DEFAULT;
    }
    void TearDown() override {
        nPlaceId = NATIVE_PLACE_DEFAULT;
        nNativePlaceId = NATIVE_PLACE_DEFAULT;
        LoginSceneTest::TearDown();
    }
    // Called during SetUp(), so an override cannot rely on anything a derived SetUp() does after
    // the base call.
    virtual testsupport::CreationArtOptions creationArt() const { return {}; }

    std::string root() { return pak.dir().path(); }
    void WritePlaces(const std::string &count, const std::vector<testsupport::PlaceSection> &places,
                     const std::string &folder = "Settings") {
        // The count is passed as text, apart from the sections, so a test can write a list whose
        // count disagrees with them.
        ASSERT_TRUE(testsupport::WriteFile(root() + "/" + folder + "/NativePlaceList.ini",
                                           testsupport::NativePlaceListText(count, places)));
    }
    // The three villages: 20, 53, 121.
    void WriteThreePlaces() {
        WritePlaces("3", {testsupport::Place(20, "Ba Lang", "Lang ven song"),
                          testsupport::Place(53, "Dao Huong", "Thon duoi nui"),
                          testsupport::Place(121, "Long Mon", "Tran ben bien")});
    }
    bool LogHas(const std::string &text) const {
        for (const std::string &line : log.lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace logintest
