#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "form/scripted_platform.h"
#include "form/tform1.h"
#include "support/expect_error.h"
#include "support/test_support.h"

namespace kestrin::test {

// A window on a scripted platform, with the small two-material model copied into a fresh folder
// so the outputs derived from its name land there.
class FormTest : public ::testing::Test {
protected:
    FormTest() : form_(std::make_unique<TForm1>(platform_)) {
        for (const char* name : {"small.obj", "small.mtl"}) {
            WriteFile(dir_.File(name), ReadFile(TestDataPath(std::string("form/") + name)));
        }
        // The Cloth material's image, so a finished export has nothing to warn about.
        std::filesystem::create_directories(dir_.Path() / "maps");
        WriteFile(dir_.File("maps/cloth.png"), "not read: the export only looks for it");
    }

    TForm1& Form() { return *form_; }
    // As the view's timer would, until the preview ends or about thirty seconds pass.
    void PollPreviewUntilEnd() {
        for (int i = 0; i < 3000 && Form().PreviewRunning(); ++i) {
            ::usleep(10000);
            Form().PollPreview();
        }
    }
    std::string ObjPath() const { return dir_.File("small.obj"); }

    // "Load..." on the small model; the window is then Ready.
    void Load() {
        platform_.openAnswers.push_back(ObjPath());
        form_->BitBtn3.Click();
        ASSERT_EQ(form_->State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    }

    // The user leaves for another page and comes back, which stores the Materials and Lights pages.
    void ChangePageAndBack() {
        TTabSheet* start = form_->PageControl1.ActivePage();
        TTabSheet& other = start == &form_->TabSheet1 ? form_->TabSheet2 : form_->TabSheet1;
        ASSERT_TRUE(form_->PageControl1.UserSelectPage(other));
        ASSERT_TRUE(form_->PageControl1.UserSelectPage(*start));
    }

    // "Finish" with every prompt answered Yes.
    void Finish() {
        if (form_->Lights.LightCount() == 0) platform_.messageAnswers.push_back(MessageResult::Yes);
        form_->BitBtn2.Click();
    }

    static std::string Describe(const std::vector<std::string>& texts) {
        std::string all;
        for (const std::string& text : texts) all += "[" + text + "] ";
        return all;
    }

    TempDir dir_;
    ScriptedPlatform platform_;
    std::unique_ptr<TForm1> form_;
};

}  // namespace kestrin::test
