/*
 * Checks how an extract path is split into an import folder and file name, and the texts built
 * from that split. Those texts are the import instructions, the verification summary and report,
 * and the shown form of a failure message. ImportTargetFor supplies the target that
 * BuildImportInstructions reads. The separators argument lets one test cover both Windows and
 * POSIX splitting on any platform.
 */
#include "extract/ImportFile.h"

#include <gtest/gtest.h>

#include "extract/Failure.h"

namespace ql {
namespace {

struct TargetCase {
    std::string extract;
    // Every character listed here may end the folder part; the path is split after the last one
    // found.
    std::string separators;
    std::string folder;
    std::string extractName;
};

class ImportTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ImportTargets, FolderAndNames) {
    const TargetCase& c = GetParam();
    const ImportTarget target = ImportTargetFor(c.extract, c.separators);
    EXPECT_EQ(target.folder, c.folder);
    EXPECT_EQ(target.extractName, c.extractName);
    // The import name is always "2019DM_" in front of the extract's own name, and the full name is
    // the folder followed by it.
    EXPECT_EQ(target.importName, "2019DM_" + c.extractName);
    EXPECT_EQ(target.fullName, c.folder + "2019DM_" + c.extractName);
}

// With only "/" as separator, a backslash or colon stays in the name, so "dir:x.txt" has an empty
// folder. With "\\/:", "C:EXTRACT.txt" splits after the colon into "C:" and "EXTRACT.txt".
INSTANTIATE_TEST_SUITE_P(
    Extract, ImportTargets,
    ::testing::Values(TargetCase{"C:\\Data\\W2_EXTRACT.txt", "\\/:", "C:\\Data\\",
                                 "W2_EXTRACT.txt"},
                      TargetCase{"C:EXTRACT.txt", "\\/:", "C:", "EXTRACT.txt"},
                      TargetCase{"C:/Data/x.txt", "\\/:", "C:/Data/", "x.txt"},
                      TargetCase{"/home/u/data/W2.txt", "/", "/home/u/data/", "W2.txt"},
                      TargetCase{"/home/u/a\\b.txt", "/", "/home/u/", "a\\b.txt"},
                      TargetCase{"dir:x.txt", "/", "", "dir:x.txt"},
                      TargetCase{"EXTRACT.txt", "/", "", "EXTRACT.txt"},
                      TargetCase{"EXTRACT.txt", "\\/:", "", "EXTRACT.txt"}));

TEST(ImportFile, NativeSeparators) {
#ifdef _WIN32
    // Windows treats backslash, slash and the drive colon as separators; other platforms treat
    // only slash.
    EXPECT_EQ(NativePathSeparators(), "\\/:");
#else
    EXPECT_EQ(NativePathSeparators(), "/");
#endif
}

TEST(ImportFile, Instructions) {
    const ImportTarget target = ImportTargetFor("C:\\Data\\W2_EXTRACT.txt", "\\/:");
    // Lines are joined by CRLF with no CRLF after the last one, and the form name is quoted inside
    // the menu step.
    EXPECT_EQ(BuildImportInstructions(target, "W-2"),
              "Data Extract \"W2_EXTRACT.txt\" has been saved as\r\n"
              "\r\n"
              "FILE:  2019DM_W2_EXTRACT.txt\r\n"
              "FOLDER:  C:\\Data\\\r\n"
              "\r\n"
              "This file is now ready for importing!\r\n"
              "\r\n"
              "In order to import this file\r\n"
              "\r\n"
              "- Start QUILLORY.\r\n"
              "- Open \"Client (Filer, Entity) Management\" from the \"Module\" menu.\r\n"
              "- Double click the Client (Filer) to be used.\r\n"
              "- Select Form \"W-2\" from the \"Forms\" menu.\r\n"
              "- Select \"Import ASCII Text File\" from the \"File\" menu.\r\n"
              "- Browse to the FILE in the FOLDER shown above.\r\n"
              "- Click the \"Open\" button.");
    EXPECT_EQ(kImportInstructionsCaption, "Data Extract Import Instructions");
}

TEST(ImportFile, InstructionsForABareFileNameHaveAnEmptyFolder) {
    const std::string text = BuildImportInstructions(ImportTargetFor("EXTRACT.txt", "/"), "1099-R");
    // A bare name gives an empty folder, so the FOLDER line is the label, its two blanks and then
    // CRLF.
    EXPECT_NE(text.find("FILE:  2019DM_EXTRACT.txt\r\nFOLDER:  \r\n\r\n"), std::string::npos);
}

TEST(ImportFile, SummaryAndReport) {
    EXPECT_EQ(BuildSummaryText("C:\\DATA\\W2.txt", "W-2", 12),
              "EXTRACT: C:\\DATA\\W2.txt\r\n"
              "\r\n"
              "RETURNS: W-2\r\n"
              "RECORDS: 12\r\n"
              "\r\n"
              "REPORTING YEAR: 2019\r\n"
              "\r\n"
              "Do you want to save the output for merging with Quillory?");
    // The report is the summary text without the closing question and the blank line before it.
    EXPECT_EQ(BuildSummaryReport("/d/W2.txt", "W-2", 0),
              "EXTRACT: /d/W2.txt\r\n\r\nRETURNS: W-2\r\nRECORDS: 0\r\n\r\nREPORTING YEAR: 2019");
    EXPECT_EQ(kSummaryCaption, "Successful Verification");
}

TEST(FailureText, PeriodAfterCharactersAboveTheFullStop) {
    // A period is added only when the last byte sorts above '.': 't', '/' and '9' get one, while
    // '!', '"', '-' and a blank do not. "\xE9" also gets one, so the byte is compared as unsigned;
    // an empty message stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"EXTRACT = C:\\DATA\\W2.txt", "EXTRACT = C:\\DATA\\W2.txt."},
        {"Done.", "Done."},
        {"Ready!", "Ready!"},
        {"No fields selected?\r\n\r\nEXTRACT = a/b", "No fields selected?\r\n\r\nEXTRACT = a/b."},
        {"ends in slash/", "ends in slash/."},
        {"ends in hyphen-", "ends in hyphen-"},
        {"ends in blank ", "ends in blank "},
        {"value \"x\"", "value \"x\""},
        {"9", "9."},
        {"\xE9", "\xE9."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) EXPECT_EQ(FailureDisplayText(message), shown);
}

TEST(FailureText, CrLfToLf) {
    EXPECT_EQ(CrLfToLf("a\r\n\r\nb\r\n"), "a\n\nb\n");
    // Only a CR directly before an LF is dropped. A lone CR stays, and in "\r\r\n" the first CR
    // stays, giving "\r\n".
    EXPECT_EQ(CrLfToLf("lone\rcr\n\r"), "lone\rcr\n\r");
    EXPECT_EQ(CrLfToLf("\r\r\n"), "\r\n");
}

}  // namespace
}  // namespace ql
