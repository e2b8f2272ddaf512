// Copying the textures from "Finish", and the preview rendered in the background after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/render/povray_runner.h"
#include "figure_generator.h"
#include "form/tform1.h"
#include "form_fixture.h"
#include "support/png_reader.h"
#include "support/povray_test_support.h"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

// A 1x1 PNG: the small model's Cloth material maps "maps/cloth.png", and POV-Ray stops without it.
const std::string kTinyPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02"
    "\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x38\xd0\xe0\x00\x00\x03\x84\x01"
    "\x81\x66\x5e\xe1\x61\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

// Parsing this takes far longer than any test waits.
constexpr std::string_view kEndlessScene =
    "#declare I = 0;\n"
    "#while (I < 1000000000)\n"
    "  #declare I = I + 1;\n"
    "#end\n";

// Convert() leaves the form Ready with its files on disk, a click on BitBtn9 then starts a render,
// and PollUntilDone() carries it to its end. Tests take the log's length before the click and pass
// it to LinesFrom() to see just the lines that the preview added.
class PreviewTest : public FormTest {
protected:
    // "Load..." and "Finish" with the texture in place, so POV-Ray can render the scene.
    void Convert() {
        // The texture is there before Load(), so the conversion and the later render both find it.
        fs::create_directories(dir_.Path() / "maps");
        WriteFile(dir_.File("maps/cloth.png"), kTinyPng);
        Load();
        Finish();
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // with a form that is not Ready.
        ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    }

    void PollUntilDone() {
        PollPreviewUntilEnd();
        ASSERT_FALSE(Form().PreviewRunning()) << "the preview did not end";
    }

    // So the next "Finish" asks nothing about them.
    void RemoveOutputs() const {
        for (const char* name : {"small.pov", "small.inc", "small_mat.inc", "small.udo"}) fs::remove(dir_.File(name));
    }

    // Returns a copy, so lines logged later do not change it. The start is limited to the log's
    // length: with 3 lines and first at 5 the result is empty instead of a range that begins past
    // the end.
    std::vector<LoggedLine> LinesFrom(std::size_t first) const {
        const std::vector<LoggedLine>& lines = form_->RichEdit1.Lines();
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines.size())), lines.end()};
    }
};

// Runs the same conversion with the box clear and then set, so the copied image is the one
// difference expected between the rounds.
TEST_F(PreviewTest, CopyBoxStartsClearAndCopiesTheFoundImagesNextToTheOutputs) {
    EXPECT_EQ(Form().CheckBox14.Caption(), "Copy the textures next to the output files");
    EXPECT_FALSE(Form().CheckBox14.Checked());
    EXPECT_FALSE(Form().CurrentExportSettings().CopyTextures);
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy);
        fs::create_directories(dir_.Path() / "maps");
        WriteFile(dir_.File("maps/cloth.png"), kTinyPng);
        Load();
        // The outputs go to a folder of their own; the image stays beside the model.
        fs::create_directories(dir_.Path() / "out");
        // Set after Load(), because loading proposes names beside the model. With the outputs in a
        // folder of their own, an image found there can only be a copy.
        Form().Edit2.SetText(dir_.File("out/small.pov"));
        Form().Edit13.SetText(dir_.File("out/small.inc"));
        Form().Edit12.SetText(dir_.File("out/small_mat.inc"));
        Form().Edit11.SetText(dir_.File("out/small.udo"));
        Form().CheckBox14.SetChecked(copy);
        EXPECT_EQ(Form().CurrentExportSettings().CopyTextures, copy);
        Finish();
        ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
        // Copied under its own name: the library's folder is not made beside the outputs.
        EXPECT_EQ(fs::exists(dir_.File("out/cloth.png")), copy);
        EXPECT_FALSE(fs::exists(dir_.File("out/maps")));
        EXPECT_EQ(fs::exists(dir_.File("out/small.pov")), true);
        // The second round starts without outputs, so Finish() asks nothing about overwriting, and
        // an image seen then was copied in that round.
        fs::remove_all(dir_.Path() / "out");
    }
}

TEST_F(PreviewTest, ADifferentImageInTheWayIsReplacedOnlyWhenTheBoxSaysYes) {
    // The library keeps a Windows folder; POV-Ray opens the bare name beside the scene, where an
    // older image lies, while the new one is found in the folder the library names.
    WriteFile(dir_.File("small.mtl"), "newmtl Skin\nKd 0.5 0.5 0.5\nnewmtl Cloth\nmap_Kd maps\\cloth.png\n");
    // What cloth.png must hold after Finish: No keeps the older text, while Yes and All both bring
    // in the new image.
    const struct {
        MessageResult answer;
        const char* after;
    } cases[] = {
        {MessageResult::No, "older cloth"}, {MessageResult::Yes, "new cloth"}, {MessageResult::All, "new cloth"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        fs::create_directories(dir_.Path() / "maps");
        // The new image is wrapped by ImageBytes() and the older one is plain text, which is why
        // the final comparison treats the two outcomes differently.
        WriteFile(dir_.File("maps/cloth.png"), ImageBytes("new cloth"));
        // Written again for each answer, because a case that replaces the image would leave the
        // next one nothing different to ask about.
        WriteFile(dir_.File("cloth.png"), "older cloth");
        RemoveOutputs();
        Load();
        Form().CheckBox14.SetChecked(true);
        // Clearing the list here puts the question about the lights at index 0 and the one about
        // the image at index 1.
        platform_.messages.clear();
        platform_.messageAnswers = {MessageResult::Yes, c.answer};  // no lights, then the image
        Form().BitBtn2.Click();
        ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
        // A kept image is a warning naming both files, on the Warnings page after "Finish".
        const bool kept = c.answer == MessageResult::No;
        ASSERT_EQ(platform_.messages.size(), 2u) << Describe(platform_.MessageTexts());
        const ScriptedPlatform::MessageCall& question = platform_.messages[1];
        EXPECT_EQ(question.kind, MessageKind::Confirmation);
        EXPECT_EQ(question.buttons, MessageButtons::YesNoAll);
        EXPECT_EQ(question.text, "File " + dir_.File("cloth.png") + " already exists and is different. Overwrite?");
        // The Warnings page doubles as the sign of a kept image: it shows after No and stays
        // hidden when the image was replaced.
        EXPECT_EQ(Form().WarningsPage.TabVisible(), kept);
        if (kept) {
            const std::string& warning = Form().WarningNotices().at(0).text;
            EXPECT_TRUE(
                Contains(warning, "image " + dir_.File("cloth.png") + " differs from " + dir_.File("maps/cloth.png")))
                << warning;
            EXPECT_TRUE(Contains(warning, "(answer Yes when Finish asks to replace it)")) << warning;
        }
        EXPECT_EQ(ReadFile(dir_.File("cloth.png")), kept ? std::string(c.after) : ImageBytes(c.after));
        // Two boxes and two scripted answers: a further question would have found no answer left
        // and been counted here.
        EXPECT_EQ(platform_.unansweredBoxes, 0);
    }
}

// Follows the button through its states: off at the start and after a load, on once Finish() has
// written files and a POV-Ray path is known, and off again with the next load.
TEST_F(PreviewTest, PreviewIsOfferedOnlyAfterFinishWithTheFilesAndPovray) {
    EXPECT_EQ(Form().BitBtn9.Caption(), "Preview");
    EXPECT_FALSE(Form().BitBtn9.Enabled());
    EXPECT_FALSE(Form().TabSheet9.TabVisible());
    // A path is enough for the button to be offered; nothing is rendered in this test.
    platform_.povray = "/usr/bin/true";
    Load();
    EXPECT_FALSE(Form().BitBtn9.Enabled()) << "nothing written yet";
    Finish();
    EXPECT_TRUE(Form().BitBtn9.Enabled());
    // A new conversion begins with the next load.
    Load();
    EXPECT_FALSE(Form().BitBtn9.Enabled());
    // Without POV-Ray there is nothing to preview with.
    platform_.povray.reset();
    // The files from the first Finish() would otherwise raise questions in the second one.
    RemoveOutputs();
    Finish();
    EXPECT_FALSE(Form().BitBtn9.Enabled());
}

// Preview (its button or F5) pressed while a Finish or a load lets the window breathe waits: the
// files it would render are being replaced.
TEST_F(PreviewTest, PreviewPressedWhileTheWindowBreathesIsIgnored) {
    platform_.povray = "/usr/bin/true";
    Load();
    Finish();
    // Makes sure a preview was possible beforehand, so that its absence below comes from the
    // running Finish() or Load().
    ASSERT_TRUE(Form().BitBtn9.Enabled());
    // Calls the handler itself and not the button's Click(), so a disabled button is not what
    // stops it; the handler has to refuse on its own. The hook is taken away again once both steps
    // are done.
    platform_.whilePending = [&] { Form().BitBtn9Click(); };
    Finish();
    Load();
    platform_.whilePending = nullptr;
    EXPECT_FALSE(Form().PreviewRunning());
    // PreviewRunning() alone would miss a preview that began and was stopped again in between; the
    // log would still show its first line.
    for (const LoggedLine& line : Form().RichEdit1.Lines())
        EXPECT_EQ(line.text.find("Rendering a preview"), std::string::npos) << line.text;
}

TEST_F(PreviewTest, AClickAfterTheSceneFileWentAwayIsRefused) {
    platform_.povray = "/usr/bin/true";
    Load();
    Finish();
    ASSERT_TRUE(Form().BitBtn9.Enabled());
    // Removed once the button is already enabled, so the click itself has to notice the loss.
    fs::remove(dir_.File("small.pov"));
    const std::size_t linesBefore = Form().RichEdit1.Lines().size();
    Form().BitBtn9.Click();
    // The first message is the question about the lights from Finish(); the second is the refusal.
    ASSERT_EQ(platform_.messages.size(), 2u) << Describe(platform_.MessageTexts());
    EXPECT_EQ(platform_.messages[1].kind, MessageKind::Error);
    EXPECT_TRUE(Contains(platform_.messages[1].text, dir_.File("small.pov"))) << platform_.messages[1].text;
    // The refused click also switches the button off, since the scene it stood for is gone.
    EXPECT_FALSE(Form().BitBtn9.Enabled());
    EXPECT_FALSE(Form().PreviewRunning());
    ASSERT_EQ(Form().RichEdit1.Lines().size(), linesBefore + 1) << "the box's text, and nothing else";
    EXPECT_EQ(Form().RichEdit1.Lines().back().text, platform_.messages[1].text);
}

TEST_F(PreviewTest, APovrayThatCannotRunIsReportedInRedAndTheButtonComesBack) {
    // Nothing creates this file. The form finds that out when it tries to start the program, not
    // when it offers the button.
    platform_.povray = dir_.File("no-such-povray");
    Load();
    Finish();
    const std::size_t linesBefore = Form().RichEdit1.Lines().size();
    Form().BitBtn9.Click();
    // No poll is needed: a program that cannot start is dealt with inside the click.
    EXPECT_FALSE(Form().PreviewRunning());
    const std::vector<LoggedLine> lines = LinesFrom(linesBefore);
    // The line that announces the render comes first and the failure second.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].color, kInstructionRed);
    EXPECT_TRUE(Contains(lines[1].text, "Preview failed: Cannot run POV-Ray (" + dir_.File("no-such-povray")))
        << lines[1].text;
    EXPECT_EQ(Form().BitBtn9.Caption(), "Preview");
    EXPECT_FALSE(Form().ProgressBar1.Visible());
    // The page and a box tell it whole.
    EXPECT_TRUE(Form().TabSheet9.TabVisible());
    EXPECT_EQ(Form().PageControl1.ActivePage(), &Form().TabSheet9);
    // The label, the box and the log carry the same sentence, so a change to the wording has to
    // reach all three.
    EXPECT_EQ(Form().PreviewMessageLabel.Caption(), lines[1].text);
    ASSERT_FALSE(platform_.messages.empty());
    EXPECT_EQ(platform_.messages.back().kind, MessageKind::Error);
    EXPECT_EQ(platform_.messages.back().text, lines[1].text);
}

TEST_F(PreviewTest, ALargeModelIsPreviewedFromASimplifiedCopyThePageNames) {
    KESTRIN_REQUIRE_POVRAY(povray);
    platform_.povray = povray;
    // 360,000 triangles, above the size a preview simplifies.
    tools::WriteFigure(ObjPath(), 200000);
    Load();
    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    // Taken after Finish(), so a difference found later was made by the preview.
    const std::map<std::string, std::string> before = FolderFiles(dir_.Path());

    Form().BitBtn9.Click();
    PollUntilDone();
    ASSERT_TRUE(Form().TabSheet9.TabVisible()) << Form().PreviewMessageLabel.Caption();
    const std::string note = Form().PreviewMessageLabel.Caption();
    // Just the start is compared: 360,000 triangles read as 360k, and the size of the simplified
    // copy is left open.
    EXPECT_EQ(note.rfind("preview: 360k triangles shown as ", 0), 0u) << note;
    // No size was chosen, so the picture has the default 320x240.
    EXPECT_EQ(test::PngSize(ReadFile(Form().Image1.PicturePath())), std::make_pair(320u, 240u));
    bool logged = false;
    // Searches the whole log, because the note need not be the last line.
    for (const LoggedLine& line : Form().RichEdit1.Lines()) logged = logged || line.text == note;
    EXPECT_TRUE(logged) << "the log names the simplification";
    EXPECT_EQ(FolderFiles(dir_.Path()), before) << "the preview wrote beside the scene";
}

TEST_F(PreviewTest, PreviewRendersThePictureAndShowsItOnItsOwnPage) {
    KESTRIN_REQUIRE_POVRAY(povray);
    platform_.povray = povray;
    Convert();
    // The name POV-Ray gives a full render of the scene: the user's, which a preview must not touch.
    WriteFile(dir_.File("small.png"), "the user's own render");
    // Taken after small.png is put there, so the comparison further down covers the user's picture
    // as well.
    const std::map<std::string, std::string> before = FolderFiles(dir_.Path());
    std::vector<bool> running;
    // Records each change the form reports. One render must give exactly true and then false,
    // without repeats.
    Form().OnPreviewRunning = [&](bool now) { running.push_back(now); };
    const std::size_t linesBefore = Form().RichEdit1.Lines().size();

    Form().BitBtn9.Click();
    // The click starts the render and returns. From here until a poll sees the end, the same
    // button reads "Cancel" and stays enabled.
    EXPECT_TRUE(Form().PreviewRunning());
    EXPECT_EQ(Form().BitBtn9.Caption(), "Cancel");
    EXPECT_TRUE(Form().BitBtn9.Enabled());
    EXPECT_TRUE(Form().ProgressBar1.Visible());
    EXPECT_FALSE(Form().TabSheet9.TabVisible()) << "no picture yet";
    PollUntilDone();

    const std::string image = Form().Image1.PicturePath();
    EXPECT_EQ(test::PngSize(ReadFile(image)), std::make_pair(320u, 240u));
    const fs::path privateFolder = fs::path(image).parent_path();
    // The picture bears the scene's name, as a full render would, but lies in the window's own
    // folder, so the two never meet.
    EXPECT_EQ(fs::path(image).filename(), "small.png");
    EXPECT_EQ(privateFolder.filename().string().rfind("kestrin-preview-", 0), 0u) << image;
    EXPECT_EQ(FolderFiles(dir_.Path()), before) << "the preview wrote beside the scene";
    EXPECT_EQ(Form().TabSheet9.Caption(), "Preview");
    EXPECT_TRUE(Form().TabSheet9.TabVisible());
    EXPECT_EQ(Form().PageControl1.ActivePage(), &Form().TabSheet9);
    EXPECT_EQ(Form().BitBtn9.Caption(), "Preview");
    EXPECT_TRUE(Form().BitBtn9.Enabled()) << "another preview may follow";
    EXPECT_FALSE(Form().ProgressBar1.Visible());
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    const std::vector<LoggedLine> expected{
        {"Rendering a preview of " + dir_.File("small.pov") + "...", kProgressBlue},
        {"Preview stored in " + image, kProgressBlue},
    };
    // Two lines and no more: the start with the scene's path and the end with the picture's.
    EXPECT_EQ(LinesFrom(linesBefore), expected);

    // The next load begins another conversion: the picture's page goes.
    Load();
    EXPECT_FALSE(Form().TabSheet9.TabVisible());
    EXPECT_EQ(Form().Image1.PicturePath(), "");
    // The window's folder lives as long as the window.
    EXPECT_TRUE(fs::is_directory(privateFolder));
    // Destroying the form removes its folder. Form() must not be used after this, so these checks
    // come last.
    form_.reset();
    EXPECT_FALSE(fs::exists(privateFolder));
}

// The files go to another folder than the model's, where its image stays: the older form stops
// POV-Ray at a missing image, so the picture shows that the preview gave POV-Ray the model's folder.
TEST_F(PreviewTest, PreviewFindsTheImagesBesideTheModel) {
    KESTRIN_REQUIRE_POVRAY(povray);
    platform_.povray = povray;
    fs::create_directories(dir_.Path() / "maps");
    WriteFile(dir_.File("maps/cloth.png"), kTinyPng);
    Load();
    // The space and the semicolon in the name show whether the paths reach POV-Ray in one piece.
    fs::create_directories(dir_.File("out; v2"));
    Form().Edit2.SetText(dir_.File("out; v2/small.pov"));
    Form().Edit13.SetText(dir_.File("out; v2/small.inc"));
    Form().Edit12.SetText(dir_.File("out; v2/small_mat.inc"));
    Form().Edit11.SetText(dir_.File("out; v2/small.udo"));
    Form().CheckBox11.SetChecked(false);
    Form().CheckBox12.SetChecked(false);
    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    // Makes sure the image was not copied along with the outputs; otherwise the render could
    // succeed without the model's folder.
    ASSERT_FALSE(fs::exists(dir_.File("out; v2/maps/cloth.png")));
    const std::size_t linesBefore = Form().RichEdit1.Lines().size();
    Form().BitBtn9.Click();
    PollUntilDone();
    const std::vector<LoggedLine> lines = LinesFrom(linesBefore);
    ASSERT_EQ(lines.size(), 2u);
    // A missing image would make this line a failure, so its beginning is the actual proof.
    EXPECT_EQ(lines[1].text.rfind("Preview stored in ", 0), 0u) << lines[1].text;
    EXPECT_EQ(test::PngSize(ReadFile(Form().Image1.PicturePath())), std::make_pair(320u, 240u));
}

TEST_F(PreviewTest, PovraysErrorGoesIntoTheLogInRedWithTheLineItNames) {
    KESTRIN_REQUIRE_POVRAY(povray);
    platform_.povray = povray;
    Convert();
    WriteFile(dir_.File("small.pov"),
              "camera { location <0,0,-3> look_at 0 }\n"
              "sphere { 0, 1 pigment { rgb 1 }\n"
              "bogus_keyword 3\n");
    const std::size_t linesBefore = Form().RichEdit1.Lines().size();
    Form().BitBtn9.Click();
    PollUntilDone();
    const std::vector<LoggedLine> lines = LinesFrom(linesBefore);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].color, kInstructionRed);
    EXPECT_EQ(lines[1].text.rfind("Preview failed: File 'small.pov' line 3: Parse Error: ", 0), 0u) << lines[1].text;
    EXPECT_TRUE(Contains(lines[1].text, "bogus_keyword")) << lines[1].text;
    EXPECT_TRUE(Form().TabSheet9.TabVisible()) << "the page tells the failure";
    EXPECT_EQ(Form().PreviewMessageLabel.Caption(), lines[1].text);
    // A failed render shows its page with the message but leaves no picture in it.
    EXPECT_EQ(Form().Image1.PicturePath(), "");
    EXPECT_EQ(Form().BitBtn9.Caption(), "Preview");
}

// Each way of stopping gets a full conversion and a render that cannot end by itself, then meets
// the same final checks. One difference is expected: Closed() is true after the Close case alone.
TEST_F(PreviewTest, CancelCloseANewLoadAndFinishEachStopARunningPreview) {
    KESTRIN_REQUIRE_POVRAY(povray);
    enum class Stop { Cancel, Load, Close, Finish };
    for (const Stop stop : {Stop::Cancel, Stop::Load, Stop::Close, Stop::Finish}) {
        SCOPED_TRACE(static_cast<int>(stop));
        // A new form for each case, because the Close case ends its window and log lines or pages
        // from one case would otherwise carry over.
        form_ = std::make_unique<TForm1>(platform_);
        platform_.povray = povray;
        // Also removes the endless scene left by the case before, so Convert() writes a new one
        // without questions.
        RemoveOutputs();
        Convert();
        // Put in place after Convert(), which would overwrite it. A scene that keeps POV-Ray busy
        // means that a render found stopped below was stopped by the action, not by reaching its
        // end.
        WriteFile(dir_.File("small.pov"), kEndlessScene);
        Form().BitBtn9.Click();
        ASSERT_TRUE(Form().PreviewRunning());
        // One ordinary poll in the middle of the render, so the stop is tried on a preview already
        // being followed.
        Form().PollPreview();
        switch (stop) {
            // The same button that started the render; while one is running, a click on it
            // cancels.
            case Stop::Cancel: Form().BitBtn9.Click(); break;
            case Stop::Load: Load(); break;
            case Stop::Close: Form().BitBtn1.Click(); break;
            case Stop::Finish:
                // It replaces the files POV-Ray is reading.
                platform_.messageAnswers = {MessageResult::Yes, MessageResult::All};
                // The outputs exist this time, so Finish has two things to ask: Yes lets it go on
                // without lights, and All lets it overwrite the files.
                Form().BitBtn2.Click();
                // Shows that Finish went on to its end after stopping the render and did not
                // merely cancel it.
                EXPECT_EQ(Form().RichEdit1.Lines().back().text, "Done. Thanks for using Kestrin.");
                break;
        }
        // No poll comes between the action and this check, so the action itself must have ended
        // the preview.
        EXPECT_FALSE(Form().PreviewRunning());
        EXPECT_EQ(Form().BitBtn9.Caption(), "Preview");
        EXPECT_FALSE(Form().ProgressBar1.Visible());
        EXPECT_FALSE(Form().TabSheet9.TabVisible());
        // A stopped render leaves no picture, whole or partial, beside the scene.
        EXPECT_FALSE(fs::exists(dir_.File("small.png")));
        EXPECT_EQ(Form().Closed(), stop == Stop::Close);
    }
}

}  // namespace
}  // namespace kestrin::test
