/*
 * Runs the noise-profile command on generated noise and reads back the preset it stores in the INI
 * file of the test's folder. The checks cover the stored text, loading it into the noise filter,
 * the question before a preset is replaced, and bad input, which must leave no preset behind.
 * Command and test share only that folder, so it is passed to each run and presets_ looks at the
 * same place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/platform/PrivateProfile.h"
#include "core/wave/CWaveFile.h"
#include "tests/support/CliRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSignals.h"

namespace faceton {
namespace {

using test::ShellQuote;

class NoiseProfileCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping or failing an assertion here keeps the test body from running, so no test works
        // without the command or its source file.
        if (test::RunCapture(std::string(FACETON_CLI_PATH) + " --help").find("noise-profile")
            == std::string::npos)
            GTEST_SKIP() << "noise-profile is not in the command table of this build";
        const std::vector<int32_t> noise = test::GaussianNoise(2 * 44100, 30000.0, 1);
        ASSERT_EQ(test::WriteWaveValues(source_, test::PcmFormat(2), noise), WaveOk);
    }

    // Runs faceton-cli with its own configuration folder; returns the exit status.
    int Run(const std::string& arguments, std::string* errors = nullptr)
    {
        const test::CliResult r = test::RunCli(dir_, arguments, dir_.Path());
        if (errors)
            *errors = r.err;
        return r.status;
    }

    std::string Source() const { return ShellQuote(source_); }

    // Must stay the first member: source_ and presets_ are initialised from it, and members are
    // built in order of declaration.
    test::TempDir dir_;
    std::string source_ = dir_.File("noise.wav");
    CPrivateProfile presets_ {dir_.Path() / "KavixmoPresets.INI"};
};

TEST_F(NoiseProfileCommandTest, StoresAPresetTheFilterLoads)
{
    ASSERT_EQ(
        Run("noise-profile " + Source() + " --range 0:240000 --fft 1024 --attack 30 --save Rauschen"), 0);
    // The first field is --attack, the second the release, the third the attenuation. The fourth
    // is 2 for --fft 1024 and 3 in the tests that give no --fft.
    EXPECT_EQ(presets_.ReadString("HissfilterSet", "Rauschen"), "30,200,50,2,0,0,0,0,0,0,0");
    EXPECT_EQ(presets_.ReadString("HissfilterSet_bin", "Rauschen"), "1,3,10,20,51,102,204,341,512,682,1024,");

    FilterEnvironment env;
    // The filter reads through the test's own presets_, so it loads exactly what the separate
    // process wrote.
    env.presets = &presets_;
    CContinuousNoiseFilter filter(env);
    ASSERT_EQ(filter.LoadPreset("Rauschen"), 0);
    EXPECT_EQ(filter.Bands(), 1024);
    // White noise of deviation 30000 has a mean band magnitude / M of about 370 at this size; the
    // curve lies 6 dB above it.
    for (int p = 1; p < kCurvePoints; ++p)
        EXPECT_NEAR(filter.CurvePoints()[p].ampR, 740.0, 100.0) << p;
}

TEST_F(NoiseProfileCommandTest, AsksBeforeOverwritingAnotherPreset)
{
    ASSERT_EQ(Run("noise-profile " + Source() + " --save Band --attenuation 10"), 0);
    EXPECT_EQ(Run("noise-profile " + Source() + " --save Band --attenuation 20"), 1);
    // The refused run must change nothing: the third field is still 10. The 20 in front is the
    // attack, not the rejected attenuation.
    EXPECT_EQ(presets_.ReadString("HissfilterSet", "Band"), "20,200,10,3,0,0,0,0,0,0,0");
    EXPECT_EQ(Run("--yes noise-profile " + Source() + " --save Band --attenuation 30"), 0);
    EXPECT_EQ(presets_.ReadString("HissfilterSet", "Band"), "20,200,30,3,0,0,0,0,0,0,0");
    // "Default" is overwritten without a question.
    ASSERT_EQ(Run("noise-profile " + Source() + " --save Default"), 0);
    // Run without --yes although the line before has just stored Default; the 400 in the second
    // field shows that it was replaced.
    EXPECT_EQ(Run("noise-profile " + Source() + " --save Default --release 400"), 0);
    EXPECT_EQ(presets_.ReadString("HissfilterSet", "Default"), "20,400,50,3,0,0,0,0,0,0,0");
}

TEST_F(NoiseProfileCommandTest, RejectsBadInputWithoutWriting)
{
    // The message is only a part of the expected error text, enough to tell which argument was
    // refused.
    struct Case {
        std::string arguments;
        int status;
        const char* message;
    };
    const std::string absent = ShellQuote(dir_.File("absent.wav"));
    const Case cases[] = {
        {"noise-profile " + absent + " --save X", WaveErrOpen, "Kann die Datei nicht"},
        {"noise-profile " + Source() + " --save X --range 0:99999999", 2, "Bereich"},
        {"noise-profile " + Source() + " --save X --fft 1000", 2, "FFT"},
        {"noise-profile " + Source() + " --save X --attack 5", 2, "--attack"},
        {"noise-profile " + Source() + " --save X --range 5", 2, "Bereich"},
        {"noise-profile " + Source(), 2, "--save"},
        {"noise-profile --save X", 2, "Quelldatei"},
        {"noise-profile " + Source() + " --save X --colour blue", 2, "--colour"},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(Run(c.arguments, &errors), c.status) << c.arguments;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.arguments << "\n" << errors;
        // All rows share one folder, so a row that did store X would make the rows after it fail
        // here too.
        EXPECT_FALSE(presets_.ReadString("HissfilterSet", "X")) << c.arguments;
    }
}

} // namespace
} // namespace faceton
