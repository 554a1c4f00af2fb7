/*
 * Checks the path helpers: extension and layer-definition names, then pathSameFile, which must say
 * whether two spellings lead to one file. That holds through dots, doubled slashes, "..", the
 * current folder, hard and symbolic links, case folding and bind mounts, and also for files that
 * do not exist yet. pathFoldCase is checked against every code point's mapping in the C library.
 * Every pair is tried in both argument orders, so the relation must be symmetric.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

// Only the last dot of the file name counts: the dot in the folder "/a.b" is kept and ".Def" is
// appended. A new extension given with its dot gets no second dot. An empty layer name gives plain
// "LayerDef.Txt"; pathLayerDefPath uses the folder of a file path, or the path itself when it ends
// in a slash.
TEST(Paths, CompanionAndLayerDefinitionNames)
{
    EXPECT_EQ(pathChangeExt("/a.b/map", "Def"), "/a.b/map.Def");
    EXPECT_EQ(pathChangeExt("/x/map.tiff", ".RVL"), "/x/map.RVL");
    EXPECT_EQ(pathChangeExt("/maps/sheet01.tif", "ZKI"), "/maps/sheet01.ZKI");
    EXPECT_EQ(pathChangeExt("sheet.v2.png", "TMP"), "sheet.v2.TMP");
    EXPECT_EQ(pathLayerDefFileName("/d/", ""), "/d/LayerDef.Txt");
    EXPECT_EQ(pathLayerDefFileName("/d/", "道路"), "/d/LayerDef-道路.Txt");
    EXPECT_EQ(pathLayerDefPath("/d/sheet.tif"), "/d/LayerDef.Txt");
    EXPECT_EQ(pathLayerDefPath("/d/"), "/d/LayerDef.Txt");
    EXPECT_EQ(pathLayerDefPath("/"), "/LayerDef.Txt");
    // One separator is added only when the folder lacks its own.
    EXPECT_EQ(pathJoin("/d", "x"), "/d/x");
    EXPECT_EQ(pathJoin("/d/", "x"), "/d/x");
}

#include "testutil.h"

#include <filesystem>

#include <locale.h>
#include <sys/mount.h>
#include <unistd.h>
#include <wctype.h>

// The tree holds a hard link, a relative and a dangling symbolic link, and two links that point at
// each other.
TEST(Paths, SameFileComparesWhereThePathsReallyLead)
{
    namespace fs = std::filesystem;
    testutil::TempDir dir;
    const std::string d = dir.path();
    fs::create_directories(d + "/A/sub");
    testutil::writeBytes(d + "/A/sub/f.ZKI", "x");
    testutil::writeBytes(d + "/raster.tif", "image");
    testutil::writeBytes(d + "/other.tif", "image");
    fs::create_hard_link(d + "/raster.tif", d + "/hard.ZKI");
    fs::create_symlink("raster.tif", d + "/soft.Def");
    fs::create_symlink(d + "/A/new.ZKI", d + "/dangling.ZKI");
    // Neither link of the cycle resolves, so the pair must compare unequal rather than as two
    // unresolvable paths that happen to match.
    fs::create_symlink("loop2", d + "/loop1");
    fs::create_symlink("loop1", d + "/loop2");
    // The current folder is process-wide, so it is restored at the end to keep relative paths in
    // later tests unaffected.
    const fs::path before = fs::current_path();
    fs::current_path(d);
    const struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {d + "/A/sub/f.ZKI", d + "/./A/sub/f.ZKI", true},
        {d + "/A/sub/f.ZKI", d + "/A//sub/f.ZKI", true},
        {d + "/A/sub/f.ZKI", d + "/A/sub/../sub/f.ZKI", true},
        {d + "/A/sub/f.ZKI", "A/sub/f.ZKI", true},                   // relative to the current folder
        {d + "/A/missing.ZKI", d + "/A/sub/../missing.ZKI", true},    // not there yet
        {d + "/B/x/../missing.ZKI", d + "/B/missing.ZKI", true},      // nor its folder
        {d + "/raster.tif", d + "/hard.ZKI", true},                   // hard link
        {d + "/raster.tif", d + "/soft.Def", true},                   // symbolic link
        {d + "/A/new.ZKI", d + "/dangling.ZKI", true},                // a save through it makes A/new.ZKI
        {d + "/raster.tif", d + "/other.tif", false},                 // equal bytes, two files
        {d + "/A/missing.ZKI", d + "/missing.ZKI", false},
        {d + "/loop1", d + "/loop2", false},                          // leads nowhere
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " | " + c.b);
        EXPECT_EQ(pathSameFile(c.a, c.b), c.same);
        EXPECT_EQ(pathSameFile(c.b, c.a), c.same);
    }
    // pathRealLocation gives what std::filesystem::canonical gives for an existing file, and an
    // empty string for a path that cannot be resolved, such as the cycle.
    EXPECT_EQ(pathRealLocation(d + "/./A//sub/../sub/f.ZKI"), fs::canonical(d + "/A/sub/f.ZKI").string());
    EXPECT_EQ(pathRealLocation(d + "/loop1"), "");
    fs::current_path(before);
}

// Letters beyond ASCII fold too, as towupper followed by towlower would take them: long s goes to
// S and then s, and the Kelvin sign goes to k. The escaped bytes pass through unchanged while the
// plain "A" among them is still lowered.
TEST(Paths, NamesFoldToOneCase)
{
    EXPECT_EQ(pathFoldCase("Sheet.ZKI"), "sheet.zki");
    EXPECT_EQ(pathFoldCase("ＡＢ道路ΩДÉſK"), "ａｂ道路ωдés" "k"); // the last two: long s, Kelvin sign
    EXPECT_EQ(pathFoldCase("\xC1\x81\xFF\xE3\x81" "A\xED\xA0\x80"), "\xC1\x81\xFF\xE3\x81" "a\xED\xA0\x80");

    // Every code point against the C library's own case mappings: no letter folds elsewhere,
    // and none of the Latin, Greek, Cyrillic, Armenian and full-width letters is missed (a newer
    // library may know pairs of letters added to Unicode since).
    const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // The exhaustive check needs the wide-character mappings of a UTF-8 locale, so a system
    // without one skips the check instead of failing.
    if (loc == static_cast<locale_t>(nullptr))
        GTEST_SKIP() << "no C.UTF-8 locale here";
    // Standard UTF-8 layout: for example U+03A9 (below 0x800) gives 0xC0|0xE = 0xCE, then
    // 0x80|0x29 = 0xA9.
    const auto utf8 = [](char32_t c) {
        std::string s;
        if (c < 0x80)
            s += static_cast<char>(c);
        else if (c < 0x800)
            s += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            s += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                  static_cast<char>(0x80 | (c & 0x3F))};
        else
            s += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                  static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        return s;
    };
    // In these ranges pathFoldCase must agree with the library exactly; outside them, leaving a
    // character unfolded is tolerated.
    const auto mustKnow = [](char32_t c) {
        return c < 0x590 || (c >= 0x1E00 && c < 0x2000) || (c >= 0xFF00 && c < 0xFFF0);
    };
    // The count caps the failure report at ten code points.
    int wrong = 0;
    for (char32_t c = 0; c <= 0x10FFFF && wrong < 10; ++c) {
        // Surrogates are not encodable scalar values, so they are skipped.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const auto lib = static_cast<char32_t>(towlower_l(towupper_l(static_cast<wint_t>(c), loc), loc));
        const std::string ours = pathFoldCase(utf8(c));
        // A code point fails if it folds to anything but the library's fold; keeping it unchanged
        // is excused only outside the must-know ranges.
        if (ours != utf8(lib) && (ours != utf8(c) || mustKnow(c))) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " folds to U+" << static_cast<unsigned>(lib);
            ++wrong;
        }
    }
    freelocale(loc);
}

// Case is ignored for existing and not-yet-existing parts alike, even on a volume where "two" and
// "TWO" are separate files. Kana, multi-letter folds such as ß to ss, and different extensions
// still keep names apart.
TEST(Paths, NamesThatDifferOnlyInCaseAreOneFile)
{
    namespace fs = std::filesystem;
    testutil::TempDir dir;
    const std::string d = dir.path();
    fs::create_directories(d + "/A/sub");
    fs::create_directories(d + "/B");
    testutil::writeBytes(d + "/A/sub/f.ZKI", "x");
    testutil::writeBytes(d + "/scan.zki", "image");
    testutil::writeBytes(d + "/two", "1"); // two files here, one on a volume that folds case
    testutil::writeBytes(d + "/TWO", "2");
    const struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {d + "/A/sub/f.ZKI", d + "/A/sub/f.zki", true},        // the file there, the other spelling not
        {d + "/A/sub/f.ZKI", d + "/a/SUB/F.ZKI", true},        // nor its folders
        {d + "/scan.zki", d + "/scan.ZKI", true},              // a raster named like its own companion
        {d + "/two", d + "/TWO", true},                        // both there
        {d + "/new/x.ZKI", d + "/NEW/X.zki", true},            // neither there, nor their folder
        {d + "/A/new/x.ZKI", d + "/a/./New/x.ZKI", true},
        {d + "/Ａ/x.ZKI", d + "/ａ/x.ZKI", true},               // full-width Latin
        {d + "/É/Ω/Д.ZKI", d + "/é/ω/д.ZKI", true},            // Latin, Greek, Cyrillic
        {d + "/道路/x.ZKI", d + "/道路/X.ZKI", true},
        {d + "/A/x.ZKI", d + "/B/x.ZKI", false},               // two layers
        {d + "/A/sub/f.ZKI", d + "/B/sub/f.ZKI", false},
        {d + "/道路/x.ZKI", d + "/河川/x.ZKI", false},
        {d + "/あ/x.ZKI", d + "/ア/x.ZKI", false},              // kana have no case
        {d + "/scan.tif", d + "/scan.ZKI", false},
        {d + "/scan.zki", d + "/scan.Def", false},
        {d + "/A/x.ZKI", d + "/a/b/x.ZKI", false},
        {d + "/A/x.ZKI", d + "/x.ZKI", false},
        {d + "/ß/x", d + "/ss/x", false},                      // not a simple case pair
        {d + "/\xC1\x81/x", d + "/a/x", false},              // an overlong "A" is no letter
        {d + "/\xFF/x", d + "/\xFE/x", false},
        {d + "/\xFF/x", d + "/\xFF/X", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " | " + c.b);
        EXPECT_EQ(pathSameFile(c.a, c.b), c.same);
        EXPECT_EQ(pathSameFile(c.b, c.a), c.same);
    }
}

// A file that does not exist yet must be placed by resolving its nearest existing folder. Through
// the bind mount, base/B/sub/new.ZKI and view/B/sub/new.ZKI therefore meet at base and view,
// although B does not exist.
TEST(Paths, AFileNotThereYetIsPlacedByTheNearestFolderThatIs)
{
    namespace fs = std::filesystem;
    if (::geteuid() != 0)
        GTEST_SKIP() << "a bind mount needs root";
    testutil::TempDir dir;
    const std::string d = dir.path();
    fs::create_directories(d + "/base/A");
    fs::create_directories(d + "/view");
    testutil::writeBytes(d + "/base/A/f.ZKI", "x");
    // If the mount call is refused, the test is skipped.
    if (::mount((d + "/base").c_str(), (d + "/view").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mount here";
    // The guard detaches the mount on any exit from the test, including an assertion that returns
    // early, so the temporary folder can be removed.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{d + "/view"};
    const struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {d + "/base/A/f.ZKI", d + "/view/A/f.ZKI", true},
        {d + "/base/A/new.ZKI", d + "/view/A/new.ZKI", true},         // not there yet
        {d + "/base/B/sub/new.ZKI", d + "/view/B/sub/new.ZKI", true}, // nor its folders
        {d + "/base/A/new.ZKI", d + "/view/a/NEW.ZKI", true},
        {d + "/base/A/new.ZKI", d + "/view/A/old.ZKI", false},
        {d + "/base/A/new.ZKI", d + "/view/B/new.ZKI", false},
        {d + "/base/A/new.ZKI", d + "/view/new.ZKI", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " | " + c.b);
        EXPECT_EQ(pathSameFile(c.a, c.b), c.same);
        EXPECT_EQ(pathSameFile(c.b, c.a), c.same);
    }
}
