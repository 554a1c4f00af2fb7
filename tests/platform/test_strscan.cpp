/*
 * Tests the text scanners and number readers. strScan follows sscanf's counts and return codes,
 * but takes std::string targets of any length, reads reals only in decimal form, clamps integers
 * to the target's range, and checks each target's type. The integer readers come in two kinds.
 * Saturating readers serve coordinates and sizes and clamp at kSatIntLimit. Checked readers serve
 * numbers that name records; they refuse anything beyond 32 bits and leave the target untouched.
 */
#include "platform/satint.h"
#include "platform/strscan.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

// As with sscanf, the return value counts assigned fields. It is -1 when input ends before the
// first conversion and 0 when the first field fails to match, and targets after a failing field
// keep their values.
TEST(StrScan, BehavesLikeSscanf)
{
    int a = -9, b = -9, c = -9;
    EXPECT_EQ(strScan("12 -3 7", "%d %d %d", &a, &b, &c), 3);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -3);
    EXPECT_EQ(c, 7);

    a = b = -9;
    EXPECT_EQ(strScan("5 x", "%d %d", &a, &b), 1);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, -9);

    EXPECT_EQ(strScan("", "%d", &a), -1);
    EXPECT_EQ(strScan("   ", "%d", &a), -1);
    EXPECT_EQ(strScan("x", "%d", &a), 0);

    long l1 = 0, l2 = 0;
    // The text is there but holds no digits, so the result is 0, not -1.
    EXPECT_EQ(strScan("PS", "%ld %ld", &l1, &l2), 0);
    EXPECT_EQ(strScan("100000 -2", "%ld %ld", &l1, &l2), 2);
    EXPECT_EQ(l1, 100000);
    EXPECT_EQ(l2, -2);

    double x = 0, y = 0;
    EXPECT_EQ(strScan("1.5 -2e3", "%lf %lf", &x, &y), 2);
    EXPECT_DOUBLE_EQ(x, 1.5);
    EXPECT_DOUBLE_EQ(y, -2000.0);
}

TEST(StrScan, TextsTabsAndSkips)
{
    int code = 0, w = 0;
    std::string name;
    // %s stops at the space inside "道路 名". The format's tab then matches that space, and the last
    // %d meets "名" and fails, so two fields are assigned.
    EXPECT_EQ(strScan("3\t道路 名\t2", "%d\t%s\t%d", &code, &name, &w), 2);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(name, "道路");

    std::string longText(5000, 'q');
    std::string got;
    // The whole 5000-character text lands in the string. %*d reads a field and discards it without
    // counting it.
    EXPECT_EQ(strScan("7 " + longText, "%*d %s", &got), 1);
    EXPECT_EQ(got, longText);

    std::string rest;
    int n = 0;
    // %[^,] stops at the comma. %n stores the five characters consumed and is not counted in the
    // return.
    EXPECT_EQ(strScan("ab,cd", "%[^,],%s%n", &name, &rest, &n), 2);
    EXPECT_EQ(name, "ab");
    EXPECT_EQ(rest, "cd");
    EXPECT_EQ(n, 5);
}

// Reals are decimal numbers only, as atof reads them: the longest decimal prefix, none gives
// no field; forms that strtod also takes (nan, inf, hexadecimal) are no number, and so is a
// decimal beyond the range of the target.
TEST(StrScan, RealsAreDecimalOnly)
{
    struct Case {
        const char* text;
        int fields;
        double value;
        int offset; // where the scan stopped
    };
    // "12e" stops at offset 2, because an exponent without digits is not part of the number.
    // "0x10" reads only its "0". "1e-999" underflows to 0 and still counts as a number, while
    // "1e999" overflows and gives no field. strToReal gives the same value, and 0 where there is
    // no number.
    const Case cases[] = {
        {"1.5", 1, 1.5, 3},        {"  -2e3x", 1, -2000.0, 6}, {".5", 1, 0.5, 2},
        {"7.", 1, 7.0, 2},         {"+3E-2", 1, 0.03, 5},      {"12e", 1, 12.0, 2},
        {"12e+", 1, 12.0, 2},      {"0x10", 1, 0.0, 1},        {"0x1p3", 1, 0.0, 1},
        {"nan", 0, 0.0, 0},        {"NAN(1)", 0, 0.0, 0},      {"inf", 0, 0.0, 0},
        {"-Infinity", 0, 0.0, 0},  {".", 0, 0.0, 0},           {"-", 0, 0.0, 0},
        {"e5", 0, 0.0, 0},         {"1e999", 0, 0.0, 0},
        {"-1e999x", 0, 0.0, 0},    {"1e-999", 1, 0.0, 6},
    };
    for (const Case& c : cases) {
        double v = 0.0;
        int n = -1;
        EXPECT_EQ(strScan(c.text, "%lf%n", &v, &n), c.fields) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        if (c.fields == 1) {
            EXPECT_EQ(n, c.offset) << c.text;
        }
        EXPECT_EQ(strToReal(c.text), c.value) << c.text;
    }
    // A field width still cuts the number.
    double v = 0.0;
    // Width 4 takes "123.", which reads as 123.
    EXPECT_EQ(strScan("123.75", "%4lf", &v), 1);
    EXPECT_EQ(v, 123.0);
    float f = 0;
    // A float target uses float's range: 1e39 lies beyond it, 1e38 within it.
    EXPECT_EQ(strScan("inf", "%f", &f), 0);
    EXPECT_EQ(strScan("1e39", "%f", &f), 0);
    EXPECT_EQ(strScan("1e38", "%f", &f), 1);
}

// A number is accepted only when it makes up the whole text apart from surrounding blanks;
// otherwise the result is false and the target keeps -7. Full-width digits, signs, point, exponent
// letter and the ideographic space are read as their ASCII forms.
TEST(StrToReal, WholeTextsOnly)
{
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    const Case cases[] = {
        {"2500", true, 2500.0}, {" 750 ", true, 750.0}, {"\t1.5e2", true, 150.0},
        {"2,500", false, 0.0},  {"750abc", false, 0.0}, {"", false, 0.0},
        {"  ", false, 0.0},     {"1 2", false, 0.0},    {"1e999", false, 0.0},
        {"nan", false, 0.0},    {"-3", true, -3.0},     {"0x10", false, 0.0},
        // as an input method in full-width mode types them
        {"３００", true, 300.0}, {"　－２．５　", true, -2.5}, {"１ｅ３", true, 1000.0},
        {"３００ｄｐｉ", false, 0.0}, {"２，５００", false, 0.0},
    };
    for (const Case& c : cases) {
        double v = -7.0;
        EXPECT_EQ(strToRealWhole(c.text, v), c.number) << c.text;
        EXPECT_EQ(v, c.number ? c.value : -7.0) << c.text;
    }
    // The reverse direction: ASCII digits, minus and point become full-width, and everything else
    // is kept.
    EXPECT_EQ(strFullWidthDigits("1 から 1000000"), "１ から １００００００");
    EXPECT_EQ(strFullWidthDigits("-0.5mm"), "－０．５mm");
}

// An integer beyond its target's range is held at the nearer end of it, as strtol holds a
// long: a file's number never reads as a wrapped one of the other sign, and every number
// within the range reads as written.
TEST(StrScan, IntegersBeyondTheirTargetAreHeldAtItsEnds)
{
    struct Case {
        const char* text;
        int d;
        long ld;
        unsigned u;
        unsigned long lu;
    };
    constexpr long kLongMax = LONG_MAX, kLongMin = LONG_MIN;
    // Signed targets clamp at their ends. For unsigned targets, a negative number whose magnitude
    // fits the target wraps, as with strtoul: "-2147483649" gives 2^32 - 2147483649 = 2147483647
    // for %u. A larger magnitude gives the target's maximum, as "-99999999999" does for %u.
    const Case cases[] = {
        {"300000000", 300000000, 300000000, 300000000u, 300000000ul},
        {"2147483647", INT_MAX, 2147483647L, 2147483647u, 2147483647ul},
        {"-2147483648", INT_MIN, -2147483648L, 2147483648u, 0ul - 2147483648ul},
        {"2147483648", INT_MAX, 2147483648L, 2147483648u, 2147483648ul},
        {"-2147483649", INT_MIN, -2147483649L, 2147483647u, 0ul - 2147483649ul},
        {"4294967295", INT_MAX, 4294967295L, UINT_MAX, 4294967295ul},
        {"4294967296", INT_MAX, 4294967296L, UINT_MAX, 4294967296ul},
        {"-99999999999", INT_MIN, -99999999999L, UINT_MAX, 0ul - 99999999999ul},
        {"-1", -1, -1L, UINT_MAX, ULONG_MAX},
        {"99999999999999999999", INT_MAX, kLongMax, UINT_MAX, ULONG_MAX},
        {"-99999999999999999999", INT_MIN, kLongMin, UINT_MAX, ULONG_MAX},
    };
    for (const Case& c : cases) {
        int d = 7, next = 7;
        long ld = 7;
        unsigned u = 7;
        unsigned long lu = 7;
        const std::string line = std::string(c.text) + " 5";
        EXPECT_EQ(strScan(line, "%d %d", &d, &next), 2) << c.text;
        EXPECT_EQ(d, c.d) << c.text;
        EXPECT_EQ(next, 5) << c.text; // the whole number is taken, however long
        EXPECT_EQ(strScan(line, "%ld", &ld), 1) << c.text;
        EXPECT_EQ(ld, c.ld) << c.text;
        EXPECT_EQ(strScan(line, "%u", &u), 1) << c.text;
        EXPECT_EQ(u, c.u) << c.text;
        EXPECT_EQ(strScan(line, "%lu", &lu), 1) << c.text;
        EXPECT_EQ(lu, c.lu) << c.text;
    }
    // Hexadecimal and base-prefixed fields the same way.
    unsigned x = 0;
    int i = 0;
    // 0x100000000 exceeds 32 bits, so %x holds UINT_MAX. %i reads the 0x prefix, and 0x80000000 =
    // 2147483648 is held at INT_MAX.
    EXPECT_EQ(strScan("100000000 0x80000000", "%x %i", &x, &i), 2);
    EXPECT_EQ(x, UINT_MAX);
    EXPECT_EQ(i, INT_MAX);
}

// Targets are checked against the format at run time: a %d with a double* throws rather than
// writing an int through it.
TEST(StrScan, MismatchedTargetIsAProgrammingError)
{
    double d = 0;
    EXPECT_THROW(strScan("1", "%d", &d), std::logic_error);
}

// strToLong reads a 32-bit value from the decimal prefix: leading blanks, optional sign, digits,
// and 0 when there are no digits. 2147483648 wraps to INT32_MIN. absInt(INT32_MIN) stays
// INT32_MIN, since its positive does not fit.
TEST(StrToLong, DecimalPrefix)
{
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"", 0}, {"abc", 0}, {"  42x", 42}, {"-17", -17}, {"+8", 8}, {"12 34", 12},
        {"2147483647", INT32_MAX}, {"2147483648", INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strToLong(c.text), c.value) << c.text;
    EXPECT_EQ(absInt(-5), 5);
    EXPECT_EQ(absInt(INT32_MIN), INT32_MIN);
}

// Numbers that become coordinates or sizes saturate; numbers that name something are
// refused beyond 32 bits; both read the same prefix as strToLong.
TEST(StrToLong, SaturatedAndCheckedReads)
{
    struct Case {
        const char* text;
        int saturated;
        bool fits;
        int32_t value;
    };
    // Both readers take the same prefix. strToSatInt clamps to ±kSatIntLimit. strToLongFits
    // accepts the whole int32 range, both ends included, and stores the value; beyond it the
    // result is false and the target keeps 7.
    const Case cases[] = {
        {"", 0, true, 0},
        {"  42x", 42, true, 42},
        {"-17", -17, true, -17},
        {"268435456", kSatIntLimit, true, 268435456},
        {"-300000000", -kSatIntLimit, true, -300000000},
        {"2147483647", kSatIntLimit, true, INT32_MAX},
        {"-2147483648", -kSatIntLimit, true, INT32_MIN},
        {"2147483648", kSatIntLimit, false, 7},
        {"99999999999", kSatIntLimit, false, 7},
        {"-99999999999", -kSatIntLimit, false, 7},
        {"99999999999999999999999999", kSatIntLimit, false, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strToSatInt(c.text), c.saturated) << c.text;
        int32_t v = 7;
        EXPECT_EQ(strToLongFits(c.text, v), c.fits) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

// satToInt truncates toward zero (2.9 gives 2, -2.9 gives -2), holds infinities and large
// magnitudes at ±kSatIntLimit, and maps NaN to 0. Integer arguments of any width are held the same
// way.
TEST(SatToInt, TruncatesAndHoldsTheLimit)
{
    struct Case {
        double v;
        int expected;
    };
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {3e9, kSatIntLimit},
        {-1e12, -kSatIntLimit},
        {HUGE_VAL, kSatIntLimit},
        {-HUGE_VAL, -kSatIntLimit},
        {NAN, 0},
        {268435455.9, 268435455},
    };
    for (const Case& c : cases)
        EXPECT_EQ(satToInt(c.v), c.expected) << c.v;
    EXPECT_EQ(satToInt(INT64_MIN), -kSatIntLimit);
    EXPECT_EQ(satToInt(UINT64_MAX), kSatIntLimit);
    EXPECT_EQ(satToInt(-12), -12);
}

TEST(StrPrintf, GrowsPastItsSmallBuffer)
{
    // Output longer than the first buffer still comes back whole: 1000 letters plus two brackets
    // give 1002 characters.
    EXPECT_EQ(strPrintf("%.3lf", 1.0), "1.000");
    std::string big(1000, 'z');
    EXPECT_EQ(strPrintf("<%s>", big.c_str()).size(), 1002u);
}
