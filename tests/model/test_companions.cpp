// The files a drawing's save writes: which of them are the raster itself or another layer's
// file, and the messages that name them.
#include "model/imgdef.h"
#include "model/layer.h"
#include "model/laytbl.h"
#include "platform/paths.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using K = TCompanionKind;

// Joins each clash's index and message into one string, so a single vector comparison checks both
// which entry of the given list clashed and the exact text.
std::vector<std::string> messagesOf(const std::vector<TCompanionClash>& clashes)
{
    std::vector<std::string> texts;
    for (const TCompanionClash& c : clashes)
        texts.push_back(std::to_string(c.index) + " " + c.message);
    return texts;
}

} // namespace

TEST(Companions, TheRasterItselfAndAnEarlierFileAreNamed)
{
    testutil::TempDir dir;
    const std::string d = dir.path();
    const std::string raster = d + "/sheet.tif";
    testutil::writeBytes(raster, "image");
    fs::create_directories(d + "/A");
    // The hard link and the relative symbolic link (resolved from the link's own folder) bear
    // names other than the raster's, yet the second case reports both, so a match here does not
    // depend on the name.
    fs::create_hard_link(raster, d + "/sheet.ZKI");
    fs::create_symlink("sheet.tif", d + "/sheet.Def");
    // Each case gives the companion files in save order and the expected "index message" strings;
    // an empty list means nothing clashes.
    const struct Case {
        const char* what;
        std::vector<TCompanion> files;
        std::vector<std::string> clashes;
    } cases[] = {
        {"every file its own",
         {{K::Figures, "図形等", d + "/x.ZKI"}, {K::LayerDef, "図形等", d + "/LayerDef.Txt"},
          {K::Figures, "A", d + "/A/x.ZKI"}, {K::LayerDef, "A", d + "/A/LayerDef.Txt"},
          {K::ImageDef, "", d + "/x.Def"}},
         {}},
        {"the raster under its own name, a hard link and a symbolic link",
         {{K::Figures, "図形等", raster}, {K::LayerDef, "A", d + "/sheet.ZKI"}, {K::ImageDef, "", d + "/sheet.Def"}},
         {"0 レイヤ「図形等」の図形ファイルがラスタファイルと同じです(" + raster + ")",
          "1 レイヤ「A」のレイヤ定義ファイルがラスタファイルと同じです(" + d + "/sheet.ZKI)",
          "2 画像定義ファイルがラスタファイルと同じです(" + d + "/sheet.Def)"}},
        {"two layers' files of one kind, and of two kinds",
         {{K::Figures, "A", d + "/A/x.ZKI"}, {K::Figures, "B", d + "/A/./x.ZKI"},
          {K::LayerDef, "C", d + "/A//x.ZKI"}, {K::ImageDef, "", d + "/B/../A/x.ZKI"}},
         {"1 レイヤ「A」とレイヤ「B」の図形ファイルが同じです(" + d + "/A/./x.ZKI)",
          "2 レイヤ「A」の図形ファイルとレイヤ「C」のレイヤ定義ファイルが同じです(" + d + "/A//x.ZKI)",
          "3 レイヤ「A」の図形ファイルと画像定義ファイルが同じです(" + d + "/B/../A/x.ZKI)"}},
        {"names that differ only in case",
         {{K::Figures, "A", d + "/A/x.ZKI"}, {K::Figures, "a", d + "/a/x.zki"}, {K::ImageDef, "", d + "/SHEET.TIF"}},
         {"1 レイヤ「A」とレイヤ「a」の図形ファイルが同じです(" + d + "/a/x.zki)：大文字と小文字は区別されません",
          "2 画像定義ファイルがラスタファイルと同じです(" + d + "/SHEET.TIF)：大文字と小文字は区別されません"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases check against the same raster; the trace labels a failure with the case's
        // description.
        EXPECT_EQ(messagesOf(layerCompanionClashes(raster, c.files)), c.clashes);
    }
    // Finding clashes, including through links to the raster, leaves the raster's bytes as they
    // were.
    EXPECT_EQ(testutil::readBytes(raster), "image");
}

TEST(Companions, ADrawingWritesEachLayersFilesThenTheDefFile)
{
    // The layer table is global: two layers are set up here, and the layer definition paths come
    // from it, not from the call's arguments.
    layTblCreate(2);
    layTblGet(0)->name = "図形等";
    layTblGet(0)->layerDefPath = "/d/LayerDef.Txt";
    layTblGet(1)->name = "A";
    layTblGet(1)->layerDefPath = "/d/A/LayerDef.Txt";
    // Figure paths are given per layer in table order; the Def path is derived from the raster by
    // changing its extension.
    const std::vector<TCompanion> files = layerDrawingCompanions("/b/sheet.tif", {"/b/sheet.ZKI", "/b/A/sheet.ZKI"});
    std::vector<std::string> seen;
    for (const TCompanion& f : files)
        seen.push_back(std::to_string(static_cast<int>(f.kind)) + " " + f.layerName + " " + f.path + " " +
                       std::to_string(f.layer));
    // Kinds print as 0 figures, 1 layer definition, 2 image definition; each layer's pair comes in
    // table order, then the Def entry with an empty layer name and layer -1.
    EXPECT_EQ(seen, (std::vector<std::string>{"0 図形等 /b/sheet.ZKI 0", "1 図形等 /d/LayerDef.Txt 0",
                                              "0 A /b/A/sheet.ZKI 1", "1 A /d/A/LayerDef.Txt 1",
                                              "2  /b/sheet.Def -1"}));
    // Shrinks the global table back to one layer so later tests do not see these two.
    layTblCreate(1);
}

TEST(Companions, ADefFileThatIsTheRasterIsNeitherReadNorWritten)
{
    testutil::TempDir dir;
    // The raster already ends in Def, ends in def in lower case, or has a hard link under its Def
    // name.
    for (const std::string name : {"scan.Def", "lower.def", "linked.tif"}) {
        SCOPED_TRACE(name);
        const bool hardLink = name == "linked.tif";
        const std::string raster = dir.file(name);
        // Reads as a Def file: each line would parse.
        testutil::writeBytes(raster, "x\n300 500 10 10\n1 2 3 4\n");
        if (hardLink)
            fs::create_hard_link(raster, dir.file("linked.Def"));
        TImgDef def;
        def.imagePath = raster;
        // Reading returns 0 and leaves the defaults even though every line would parse, so the
        // raster is not taken as its own Def file.
        EXPECT_EQ(imgDefRead(def), 0);
        EXPECT_EQ(def.dpi, 200); // the defaults
        EXPECT_EQ(def.width, 800);
        // Writing likewise returns 0 and leaves the raster's bytes unchanged.
        EXPECT_EQ(imgDefWrite(def), 0);
        EXPECT_EQ(testutil::readBytes(raster), "x\n300 500 10 10\n1 2 3 4\n");
        // The message names the Def path and adds the case-insensitivity note only for lower.def.
        EXPECT_EQ(imgDefClash(def), "画像定義ファイルがラスタファイルと同じです(" + pathChangeExt(raster, "Def") + ")"
                                        + (name == "lower.def" ? "：大文字と小文字は区別されません" : ""));
    }
    // A raster with no Def file yet has no clash and writes normally, returning 1.
    TImgDef own;
    own.imagePath = dir.file("own.tif");
    EXPECT_EQ(imgDefClash(own), "");
    EXPECT_EQ(imgDefWrite(own), 1);
}
