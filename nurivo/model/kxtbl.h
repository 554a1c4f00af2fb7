// The program-wide settings table: two texts and fifty integers, each stored in the settings
// key under a fixed value name, plus the folder text CurDataDir and the application-kind name.
#pragma once
#include "platform/registry.h"

#include <array>
#include <cstdint>
#include <string>

constexpr int kxIntCount = 50;
constexpr int kxTextCount = 2;

// Integer slots, named after their value names.
enum KXSlot : int {
    kxTNO = 0,
    kxZNO,
    kxZNO2,
    kxTextSize,
    kxSEArrowSize,
    kxSETextSize,
    kxVtxVal,
    kxAreaVal,
    kxPaperSize,
    kxPaperX,
    kxPaperY,
    kxSCALE,
    kxDPI,
    kxPrBai,
    kxENumDSP,
    kxNumDSPPos,
    kxDspBlack,
    kxPOffsX,
    kxPOffsY,
    kxHRSize,
    kxHRPos,
    kxHROffsX,
    kxHROffsY,
    kxCVSizeX,
    kxCVSizeY,
    kxKZPAPER,
    kxKZLines,
    kxEndAzaName,
    kxEdaIROHA,
    kxOmitAza,
    kxEdaYUTIBAN,
    kxDetailDSP,
    kxFontType,
    kxDspYellow,
    kxPrNVNo,
    kxSArrowSize,
    kxEArrowSize,
    kxOresenSize,
    kxKenType,
    kxD90_2Type,
    kxIsImgCol,
    kxImgCol,
    kxBB_Paper,
    kxBB_Scale,
    kxBB_CX,
    kxBB_CY,
    kxCUR_OAZA,
    kxCUR_AZA,
    kxTRELVEX,
    kxDefaultValue, // 49: the key's unnamed default value
};

// Text indices.
enum KXText : int {
    kxDBDir = 0,
    kxDataDir = 1,
};

struct TKXTbl {
    std::array<std::string, kxTextCount> textNames;
    std::array<std::string, kxTextCount> textValues;
    std::array<std::string, kxIntCount> intNames;
    std::array<int32_t, kxIntCount> intValues{};
};

// Sizes of texts and leader-line marks, in tenths of a millimetre: from a tenth, the least a
// size can be written as, to the 1189 mm of the largest paper's long side. A larger size is no
// mark on any sheet, and draws slowly as a pen and a font kilometres large.
constexpr int kxSizeMinTenths = 1;
constexpr int kxSizeMaxTenths = 11890;
// Sides of a free paper, in mm: up to 200 inches, the largest page of a PDF file.
constexpr int kxPaperMinMm = 1;
constexpr int kxPaperMaxMm = 5080;
// The snap tolerance ("VtxVal", raster pixels either side): "作図設定" offers 1 to 10; a file may
// hold more, but each mouse move searches a square of twice the tolerance around the cursor for
// every radius up to it, so a tolerance of thousands would stall the sheet.
constexpr int kxVtxValMax = 100;

// The key of the settings, below HKEY_LOCAL_MACHINE.
inline constexpr const char* kxRegistryKey = "SOFTWARE\\Tavisol\\NV_Tool";

// Reads CurDataDir from the key, then the application-kind name from the first line of
// CurDataDir + aplName + ".def" (no separator between them); "QuorelR" when there is none.
void cfgLoadDataDir(const RegistryKeyFactory& keys, const std::string& aplName);
std::string cfgGetAppKindName();
std::string cfgGetCurDataDir();

// Reads every setting from a fresh key and applies the defaults: a value below a slot's minimum
// takes its default, and so does one beyond the range of a slot that has one (the sizes and the
// free paper's sides).
void cfgLoad(const RegistryKeyFactory& keys);
// Writes both texts and all fifty integers; false (after one message) when they could not be
// stored, in which case the stored key stays as it was.
bool cfgSave(const RegistryKeyFactory& keys);

// Slots 0..49 and text indices 0..1; other indices read as 0 or "" and are not stored. A value
// outside the range of a slot that has one is stored as the slot's default, as a load makes it.
int32_t cfgGetInt(int slot);
void cfgSetInt(int slot, int32_t value);
std::string cfgGetText(int index);
void cfgSetText(int index, const std::string& text);

// The table itself, for inspection.
const TKXTbl& cfgTable();
