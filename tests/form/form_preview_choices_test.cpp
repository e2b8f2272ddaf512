// The choices beside "Preview": the picture's quality and its size; the render's progress; and
// "Save picture as..." on the Preview page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "form/tform1.h"
#include "form_fixture.h"
#include "support/png_reader.h"
#include "support/povray_test_support.h"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PreviewChoicesTest : public FormTest {
protected:
    // Without the image map, so POV-Ray renders the scene as it is written.
    PreviewChoicesTest() {
        WriteFile(dir_.File("small.mtl"), "newmtl Skin\nKd 0.8 0.6 0.5\nnewmtl Cloth\nKd 0.2 0.3 0.8\n");
    }
    // Without old outputs the next Finish() has nothing to ask about overwriting. Removing a
    // missing file does nothing.
    void RemoveOutputs() const {
        for (const char* name : {"small.pov", "small.inc", "small_mat.inc", "small.udo"}) fs::remove(dir_.File(name));
    }
};

// A fixed size is listed when it fits the page in both directions, and the page's own size comes
// last. For 1920x1000, 1280x960 still fits because 960 is below 1000; for 700x500, 640x480 fits
// and 800x600 does not. A page smaller than 320x240 is treated as 320x240, and a page of exactly
// that size is listed once.
TEST_F(PreviewChoicesTest, SizesGoUpToThePreviewPagesOwn) {
    struct Row {
        int width, height;
        std::vector<std::string> items;
    };
    // clang-format off
    const Row rows[] = {
        {100, 50, {"320x240 (the page)"}},
        {320, 240, {"320x240 (the page)"}},
        {700, 500, {"320x240", "640x480", "700x500 (the page)"}},
        {1920, 1000, {"320x240", "640x480", "800x600", "1024x768", "1280x960", "1920x1000 (the page)"}},
    };
    // clang-format on
    EXPECT_EQ(Form().PreviewSizeComboBox.Items(), std::vector<std::string>{"320x240 (the page)"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        Form().SetPreviewPageSize(row.width, row.height);
        EXPECT_EQ(Form().PreviewSizeComboBox.Items(), row.items);
    }
    // Until the user picks the page's own size, the preview keeps the size it had.
    Form().SetPreviewPageSize(320, 240);
    // At 320x240 the single entry is the page's own, but nobody picked it. Growing the page
    // therefore selects the plain "320x240" and not "700x500 (the page)".
    Form().SetPreviewPageSize(700, 500);
    EXPECT_EQ(Form().PreviewSizeComboBox.Items()[Form().PreviewSizeComboBox.ItemIndex()], "320x240");
    // A size chosen stays chosen while the page grows and shrinks around it; the page's own
    // follows the page.
    Form().SetPreviewPageSize(1920, 1000);
    // In the list for 1920x1000, index 1 is 640x480.
    Form().PreviewSizeComboBox.UserSelect(1);
    Form().SetPreviewPageSize(900, 700);
    EXPECT_EQ(Form().PreviewSizeComboBox.Items()[Form().PreviewSizeComboBox.ItemIndex()], "640x480");
    // At 900x700 the list is 320x240, 640x480, 800x600 and the page, so index 3 is the page's own
    // size. At 1000x750 it is still the fourth entry, with a new label.
    Form().PreviewSizeComboBox.UserSelect(3);
    Form().SetPreviewPageSize(1000, 750);
    EXPECT_EQ(Form().PreviewSizeComboBox.Items()[Form().PreviewSizeComboBox.ItemIndex()], "1000x750 (the page)");
}

TEST_F(PreviewChoicesTest, QualityIsWhatFinishWritesAndANewChoiceAsksForAnother) {
    // Any program path will do: it lets the button be enabled, and this test never starts a
    // render.
    platform_.povray = "/usr/bin/true";
    EXPECT_EQ(Form().QualityComboBox.Items(), (std::vector<std::string>{"Draft", "Good", "Final"}));
    EXPECT_EQ(Form().CurrentExportSettings().Quality, RenderQuality::Draft);
    Load();
    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    // Draft is written as the absence of the declaration, while the later Final run, index 2 in
    // the list, declares the value 2.
    EXPECT_FALSE(Contains(ReadFile(dir_.File("small.pov")), "kestrin_quality"));
    EXPECT_EQ(Form().Label98.Caption(), "");

    // Choosing a quality does not touch the files on disk, so the label has to say that they still
    // hold the draft until another Finish() rewrites them.
    Form().QualityComboBox.UserSelect(2);
    EXPECT_EQ(Form().Label98.Caption(),
              "Preview renders the draft quality the last Finish wrote; Finish again for final");
    EXPECT_TRUE(Form().BitBtn9.Enabled()) << "the written scene can still be previewed";
    RemoveOutputs();
    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    EXPECT_TRUE(Contains(ReadFile(dir_.File("small.pov")), "#declare kestrin_quality = 2;"));
    EXPECT_EQ(Form().Label98.Caption(), "");
}

TEST_F(PreviewChoicesTest, MegaPovHeaderRefusesAQualityAboveDraft) {
    Load();
    Form().CheckBox8.SetChecked(true);
    Form().QualityComboBox.UserSelect(1);
    // Drops what loading may have reported, so the refusal found below comes from Finish().
    platform_.messages.clear();
    Finish();
    bool told = false;
    for (const std::string& text : platform_.MessageTexts()) told = told || Contains(text, "MegaPOV 0.7");
    EXPECT_TRUE(told) << Describe(platform_.MessageTexts());
    // The refusal comes before the scene is written, so no file is left behind.
    EXPECT_FALSE(fs::exists(dir_.File("small.pov")));
}

TEST_F(PreviewChoicesTest, PreviewShowsItsProgressRendersTheChosenSizeAndSavesThePicture) {
    KESTRIN_REQUIRE_POVRAY(povray);
    platform_.povray = povray;
    Form().SetPreviewPageSize(700, 500);
    // The 700x500 page offers 320x240, 640x480 and its own size, so index 1 is the 640x480 that
    // the finished PNG is measured against.
    Form().PreviewSizeComboBox.UserSelect(1);
    Form().QualityComboBox.UserSelect(1);
    Load();
    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    // Kept to check that the progress text gives way to the same caption when the render ends.
    const std::string idle = Form().Label56.Caption();
    EXPECT_FALSE(Form().SavePictureButton.Enabled());

    Form().BitBtn9.Click();
    ASSERT_TRUE(Form().PreviewRunning());
    EXPECT_EQ(Form().BitBtn9.CurrentGlyph(), TBitBtn::Glyph::Stop);
    std::vector<std::string> captions;
    // Nothing moves on without PollPreview(). The caption is noted before each poll, so at least
    // one is recorded, and the idle caption put back by the last poll is not, since the loop ends
    // there. Repeated captions are stored once.
    while (Form().PreviewRunning()) {
        if (captions.empty() || captions.back() != Form().Label56.Caption())
            captions.push_back(Form().Label56.Caption());
        ::usleep(5000);
        Form().PollPreview();
    }
    ASSERT_FALSE(captions.empty());
    for (const std::string& caption : captions) {
        EXPECT_EQ(caption.rfind("Preview: ", 0), 0u) << caption;
        EXPECT_TRUE(Contains(caption, " s)")) << caption;
    }
    EXPECT_EQ(Form().Label56.Caption(), idle);
    EXPECT_EQ(Form().BitBtn9.CurrentGlyph(), TBitBtn::Glyph::Own);
    const std::string picture = Form().Image1.PicturePath();
    ASSERT_FALSE(picture.empty()) << Describe(platform_.MessageTexts());
    EXPECT_EQ(PngSize(ReadFile(picture)), std::make_pair(640u, 480u));

    ASSERT_TRUE(Form().SavePictureButton.Enabled());
    // The answer must be queued before the click. It differs from the proposed small.png, so the
    // check of the copy shows that the chosen name was used.
    platform_.saveAnswers.push_back(dir_.File("kept.png"));
    Form().SavePictureButton.Click();
    ASSERT_FALSE(platform_.fileDialogs.empty());
    EXPECT_EQ(platform_.fileDialogs.back().request.fileName, dir_.File("small.png"));
    EXPECT_EQ(ReadFile(dir_.File("kept.png")), ReadFile(picture));
    EXPECT_EQ(Form().RichEdit1.Lines().back().text, "Picture saved as " + dir_.File("kept.png"));
}

}  // namespace
}  // namespace kestrin::test
