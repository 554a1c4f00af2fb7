// The figure attribute dialog: what it shows of a stored figure, what a confirm writes back,
// and that a cancel or a frame close leaves the caller's record as it was.
#include "workbench/kxinputrec2.h"

#include "model/kxtbl.h"
#include "model/laytbl.h"
#include "recdlg_helpers.h"
#include "testutil.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QAbstractItemView>
#include <QScreen>
#include <QTest>

#include <cstdlib>

using recdlg::child;
using recdlg::click;
using recdlg::text;
using recdlg::whenModal;

namespace {

// Each test starts from one layer set holding three layers, numbered 3, 5 and 9, and a text-size
// setting of 30, which the dialog shows as 3.0.
class KXInputRec2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        layTblCreate(1);
        TLayer& list = *layTblGet(0)->layer;
        list.layerAdd({3, "道路"});
        list.layerAdd({5, "水路"});
        list.layerAdd({9, "建物"});
        cfgSetInt(kxTextSize, 30);
    }
};

// A figure named 元 on the second layer row; the tests check that a cancel or close leaves this
// name in place.
TPRec figure(int kind)
{
    TPRec r;
    r.name = "元";
    r.kind = kind;
    r.layerIndex = 1;
    return r;
}

void setText(QWidget* form, const char* name, const char* value)
{
    QLineEdit* e = child<QLineEdit>(form, name);
    // Typed as the operator would; QTest types only ASCII, so Japanese goes in as one insert.
    e->setFocus();
    e->selectAll();
    // insert replaces the selected text, so the field holds exactly the value given.
    e->insert(QString::fromUtf8(value));
}


// A row of the table: mode picks the confirm button's label (1 更新, 2 追加), and result is what
// showKXInputRec2 returns, mode + 1 on confirm and 1 on 取消 or Escape.
struct Case {
    const char* what;
    TPRec rec;
    int mode;
    std::function<void(QWidget*)> act; // checks what is shown, then ends the form
    int result;
    std::function<void(const TPRec&)> check;
};

// Returns a changed copy, so a table entry can be written as one expression built on figure().
TPRec with(TPRec r, std::function<void(TPRec&)> f)
{
    f(r);
    return r;
}

TEST_F(KXInputRec2, ShowsAndStoresByKind)
{
    const Case cases[] = {
        {"text size 35 shows 3.5; 取消 writes nothing",
         with(figure(PK_TEXT), [](TPRec& r) { r.startPt.x = 35; }), 2,
         [](QWidget* f) {
             // A stored size of 35 in tenths shows as 3.5; the name typed before the cancel must
             // not reach the record.
             EXPECT_EQ(text(child<QLineEdit>(f, "ED_SIZE")->text()), "3.5");
             EXPECT_EQ(text(child<QPushButton>(f, "BTN_Update")->text()), "追加");
             setText(f, "ED_Name", "新");
             click(f, "BTN_Cancel");
         },
         1, [](const TPRec& r) { EXPECT_EQ(r.name, "元"); EXPECT_EQ(r.startPt.x, 35); }},
        {"text sizes 5 and 600 show the text-size setting",
         with(figure(PK_TEXT), [](TPRec& r) { r.startPt.x = 5; }), 1,
         [](QWidget* f) {
             // A stored 5 is outside the sizes shown, so the field shows the 30 of the setting,
             // and confirming stores that 30.
             EXPECT_EQ(text(child<QLineEdit>(f, "ED_SIZE")->text()), "3.0");
             EXPECT_EQ(text(child<QPushButton>(f, "BTN_Update")->text()), "更新");
             click(f, "BTN_Update");
         },
         2, [](const TPRec& r) { EXPECT_EQ(r.startPt.x, 30); }},
        {"600 likewise", with(figure(PK_CALLOUT), [](TPRec& r) { r.startPt.x = 600; r.startPt.y = 7; }), 1,
         [](QWidget* f) {
             // With 600 stored, both size fields fall back to the setting, and the positive arrow
             // size 7 selects the first position button.
             EXPECT_EQ(text(child<QLineEdit>(f, "ED_SIZE")->text()), "3.0");
             EXPECT_EQ(text(child<QLineEdit>(f, "ED_SIZE2")->text()), "3.0");
             EXPECT_TRUE(child<QRadioButton>(f, "RG_DIMPOS_0")->isChecked());
             click(f, "BTN_Cancel");
         },
         1, nullptr},
        {"callout arrow -45 shows 4.5 with 中 and stores -45 back",
         with(figure(PK_CALLOUT), [](TPRec& r) { r.startPt.x = 40; r.startPt.y = -45; }), 2,
         [](QWidget* f) {
             // The arrow size's sign carries the position: -45 shows as 4.5 with 中 checked, and
             // confirming keeps -45 while the new text size 2.3 is stored as 23.
             EXPECT_EQ(text(child<QLineEdit>(f, "ED_SIZE2")->text()), "4.5");
             EXPECT_TRUE(child<QRadioButton>(f, "RG_DIMPOS_1")->isChecked());
             EXPECT_EQ(text(child<QRadioButton>(f, "RG_DIMPOS_1")->text()), "中");
             setText(f, "ED_SIZE", "2.3");
             click(f, "BTN_Update");
         },
         3, [](const TPRec& r) { EXPECT_EQ(r.startPt.y, -45); EXPECT_EQ(r.startPt.x, 23); }},
        {"上 stores the arrow size positive",
         with(figure(PK_CALLOUT), [](TPRec& r) { r.startPt.y = -45; }), 1,
         [](QWidget* f) {
             // Choosing 上 drops the sign, so -45 is stored back as 45.
             click(f, "RG_DIMPOS_0");
             click(f, "BTN_Update");
         },
         2, [](const TPRec& r) { EXPECT_EQ(r.startPt.y, 45); }},
        {"the sizes a sheet can show, from 0.1 to 1189 mm, are stored in tenths",
         with(figure(PK_CALLOUT), [](TPRec&) {}), 1,
         [](QWidget* f) {
             // Spaces around " 0.1 " are allowed and it is stored as 1; 1189.05 is stored as
             // -11890, negative because 中 is chosen.
             setText(f, "ED_SIZE", " 0.1 ");
             setText(f, "ED_SIZE2", "1189.05");
             click(f, "RG_DIMPOS_1");
             click(f, "BTN_Update");
         },
         2, [](const TPRec& r) { EXPECT_EQ(r.startPt.x, 1); EXPECT_EQ(r.startPt.y, -11890); }},
        {"a text figure's hidden arrow size does not hold up the confirm",
         with(figure(PK_TEXT), [](TPRec& r) { r.startPt.y = 7; }), 1,
         [](QWidget* f) {
             // The arrow field stays empty for a text figure, and the stored arrow value 7 passes
             // through untouched.
             EXPECT_EQ(text(child<QLineEdit>(f, "ED_SIZE2")->text()), "");
             setText(f, "ED_SIZE", "12.5");
             click(f, "BTN_Update");
         },
         2, [](const TPRec& r) { EXPECT_EQ(r.startPt.x, 125); EXPECT_EQ(r.startPt.y, 7); }},
        {"leader flags 5: start circle and its rim; only the end arrow stores 2",
         with(figure(PK_LEADER_MARKS), [](TPRec& r) { r.flags = 5; }), 1,
         [](QWidget* f) {
             // Each rim box is enabled only while its mark box is checked; after the clicks only
             // the end mark is on, which stores flags 2.
             EXPECT_TRUE(child<QCheckBox>(f, "CHK_SDsp")->isChecked());
             EXPECT_TRUE(child<QCheckBox>(f, "CHK_SFuti")->isChecked());
             EXPECT_TRUE(child<QCheckBox>(f, "CHK_SFuti")->isEnabled());
             EXPECT_FALSE(child<QCheckBox>(f, "CHK_EDsp")->isChecked());
             EXPECT_FALSE(child<QCheckBox>(f, "CHK_EFuti")->isEnabled());
             click(f, "CHK_SFuti");
             click(f, "CHK_SDsp");
             EXPECT_FALSE(child<QCheckBox>(f, "CHK_SFuti")->isEnabled());
             click(f, "CHK_EDsp");
             EXPECT_TRUE(child<QCheckBox>(f, "CHK_EFuti")->isEnabled());
             click(f, "BTN_Update");
         },
         2, [](const TPRec& r) { EXPECT_EQ(r.flags, 2); }},
        {"a polyline stores flags 0 whatever it held",
         with(figure(PK_POLYLINE), [](TPRec& r) { r.flags = 7; }), 1,
         [](QWidget* f) { click(f, "BTN_Update"); }, 2,
         [](const TPRec& r) { EXPECT_EQ(r.flags, 0); }},
        {"a polygon's fill box",
         with(figure(PK_POLYGON), [](TPRec& r) { r.flags = 1; }), 1,
         [](QWidget* f) {
             // Unticking the fill box of a polygon stored with flags 1 stores 0.
             EXPECT_TRUE(child<QCheckBox>(f, "CBOX_FILL")->isChecked());
             click(f, "CBOX_FILL");
             click(f, "BTN_Update");
         },
         2, [](const TPRec& r) { EXPECT_EQ(r.flags, 0); }},
        {"link numbers are read as far as they are digits",
         with(figure(PK_LINK_POLYGON), [](TPRec& r) { r.linkType = 4; r.linkNo = 8; }), 1,
         [](QWidget* f) {
             // "12a" is read as 12 and "x" as 0, matching the case title: reading stops at the
             // first non-digit.
             EXPECT_EQ(text(child<QLineEdit>(f, "ED_SNo")->text()), "4");
             EXPECT_EQ(text(child<QLineEdit>(f, "ED_SNo2")->text()), "8");
             setText(f, "ED_SNo2", "12a");
             setText(f, "ED_SNo", "x");
             click(f, "BTN_Update");
         },
         2, [](const TPRec& r) { EXPECT_EQ(r.linkNo, 12); EXPECT_EQ(r.linkType, 0); }},
        {"a row beyond the list selects nothing and stores -1",
         with(figure(PK_POLYLINE), [](TPRec& r) { r.layerIndex = 3; }), 1,
         [](QWidget* f) {
             // layerIndex 3 is past the three rows, so no row is selected and a confirm stores -1.
             EXPECT_EQ(child<QComboBox>(f, "CB_Layer")->currentIndex(), -1);
             click(f, "BTN_Update");
         },
         2, [](const TPRec& r) { EXPECT_EQ(r.layerIndex, -1); }},
        {"name and row are written back",
         figure(PK_POLYLINE), 2,
         [](QWidget* f) {
             // Rows read as number then name; layerIndex 1 selects the second row, and picking the
             // third stores 2.
             QComboBox* cb = child<QComboBox>(f, "CB_Layer");
             ASSERT_EQ(cb->count(), 3);
             EXPECT_EQ(text(cb->itemText(0)), "3 道路");
             EXPECT_EQ(cb->currentIndex(), 1);
             cb->setCurrentIndex(2);
             setText(f, "ED_Name", "新しい名");
             click(f, "BTN_Update");
         },
         3, [](const TPRec& r) { EXPECT_EQ(r.name, "新しい名"); EXPECT_EQ(r.layerIndex, 2); }},
        {"a frame close gives 2 and writes nothing",
         with(figure(PK_TEXT), [](TPRec& r) { r.startPt.x = 5; }), 2,
         [](QWidget* f) {
             // Closing the frame in mode 2 returns 2, not 3, and writes neither the typed name nor
             // anything else.
             setText(f, "ED_Name", "新");
             f->close();
         },
         2, [](const TPRec& r) { EXPECT_EQ(r.name, "元"); EXPECT_EQ(r.startPt.x, 5); }},
        {"Escape is 取消",
         figure(PK_TEXT), 1,
         [](QWidget* f) {
             // Escape ends the form as 取消 does, returning 1 and keeping the old name.
             setText(f, "ED_Name", "新");
             QTest::keyClick(f, Qt::Key_Escape);
         },
         1, [](const TPRec& r) { EXPECT_EQ(r.name, "元"); }},
    };
    // Each case works on a copy of its record; act is registered before the modal call, since
    // showKXInputRec2 blocks until the form ends, and check then sees what was written back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPRec rec = c.rec;
        whenModal(c.act);
        EXPECT_EQ(showKXInputRec2(c.mode, &rec), c.result);
        if (c.check)
            c.check(rec);
    }
}

// A drawing number that does not fit 32 bits is refused with the dialog left open, so the
// figure never links to the drawing whose number the wrapped value would be; the largest
// numbers that fit are stored and come back from the ZKI file as typed.
TEST_F(KXInputRec2, LinkNumbersBeyondThirtyTwoBitsAreRefused)
{
    struct Case {
        const char* field;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"ED_SNo2", "2147483648", "図面番号が範囲外です。"},
        {"ED_SNo2", "99999999999", "図面番号が範囲外です。"},
        {"ED_SNo2", "-2147483649", "図面番号が範囲外です。"},
        {"ED_SNo", "4294967296", "図面タイプが範囲外です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ui::clearRecorded();
        // A fresh record for each case, so a value stored in one case cannot carry into the next.
        TPRec rec = with(figure(PK_LINK_POLYGON), [](TPRec& r) { r.linkType = 4; r.linkNo = 8; });
        rec.pts = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
        rec.nPts = 4;
        whenModal([&](QWidget* f) {
            setText(f, c.field, c.typed);
            click(f, "BTN_Update");
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(formtest::messages(), std::vector<std::string>{c.message});
            // INT32_MIN and INT32_MAX are the ends of the range and are accepted, so this second
            // confirm closes the dialog with result 2.
            setText(f, "ED_SNo", "-2147483648");
            setText(f, "ED_SNo2", "2147483647");
            click(f, "BTN_Update");
        });
        ASSERT_EQ(showKXInputRec2(1, &rec), 2);
        EXPECT_EQ(rec.linkType, INT32_MIN);
        EXPECT_EQ(rec.linkNo, INT32_MAX);

        // Saving and reloading through a ZKI file shows that the extreme values survive the file
        // as typed.
        testutil::TempDir dir;
        PData saved;
        saved.PD_AddPoly(0, rec);
        ASSERT_EQ(saved.PD_SaveFile(dir.file("m.ZKI")), 1);
        PData loaded;
        ASSERT_EQ(loaded.PD_LoadFile(dir.file("m.ZKI"), 0), 1);
        EXPECT_EQ(loaded.recs[0].linkType, INT32_MIN);
        EXPECT_EQ(loaded.recs[0].linkNo, INT32_MAX);
    }
}

TEST_F(KXInputRec2, AHugeTextOrArrowSizeIsRefused)
{
    TPRec rec = figure(PK_CALLOUT);
    rec.startPt = {50, 30};
    whenModal([](QWidget* f) {
        setText(f, "ED_SIZE", "2147483648");
        click(f, "BTN_Update");
        // If the refusal kept the dialog open, the cancel ends it; in either case nothing may be
        // written, so the result is 1 and x stays 50.
        if (f->isVisible())
            click(f, "BTN_Cancel");
    });
    EXPECT_EQ(showKXInputRec2(1, &rec), 1);
    EXPECT_EQ(rec.startPt.x, 50);
}

// A size is wholly a number from 0.1 mm to the 1189 mm of the largest paper's long side. Any
// other is refused by its field's label with the dialog left open: the field shows again what it
// showed, takes the focus, and nothing is written back until a size that fits is confirmed.
TEST_F(KXInputRec2, SizesNoSheetCanShowAreRefusedAndTheDialogStaysOpen)
{
    // Values above 1189 or below 0.1, non-numbers, an empty field, a unit suffix and a decimal
    // comma are all refused.
    const char* typed[] = {"2147483648", "99999999999", "1e300", "1189.1", "0.09", "0.05", "0", "-3",
                           "-1e12",      "nan",         "inf",   "abc",    "",     "4.5mm", "2,5"};
    const struct {
        const char* name;
        const char* label;
        const char* shown;
    } fields[] = {{"ED_SIZE", "文字サイズ", "5.0"}, {"ED_SIZE2", "矢印サイズ", "4.5"}};
    for (const auto& field : fields) {
        for (const char* t : typed) {
            SCOPED_TRACE(std::string(field.name) + " " + t);
            ui::clearRecorded();
            TPRec rec = figure(PK_CALLOUT);
            rec.startPt = {50, -45};
            whenModal([&](QWidget* f) {
                // Both fields are edited first, so the refused field's check proves it returns to
                // the record's value rather than to the other typed value.
                setText(f, "ED_SIZE", "6.0");
                setText(f, "ED_SIZE2", "7.0");
                setText(f, field.name, t);
                setText(f, "ED_Name", "新");
                click(f, "BTN_Update");
                EXPECT_TRUE(f->isVisible());
                EXPECT_EQ(formtest::messages(),
                          std::vector<std::string>{std::string(field.label) + "「" + t +
                                                   "」は使えません。０．１から１１８９までの数値を入力してください。"});
                EXPECT_EQ(text(child<QLineEdit>(f, field.name)->text()), field.shown);
                EXPECT_EQ(f->focusWidget(), child<QLineEdit>(f, field.name));
                click(f, "BTN_Cancel");
            });
            EXPECT_EQ(showKXInputRec2(1, &rec), 1);
            EXPECT_EQ(rec.name, "元");
            EXPECT_EQ(rec.startPt.x, 50);
            EXPECT_EQ(rec.startPt.y, -45);
        }
    }
    // Put right, the same dialog stores what it shows.
    TPRec rec = figure(PK_CALLOUT);
    rec.startPt = {50, -45};
    whenModal([](QWidget* f) {
        // After the refusal the field shows 4.5 again, so the second confirm stores -45 unchanged,
        // its sign kept by 中, and x stays 50.
        setText(f, "ED_SIZE2", "2147483648");
        click(f, "BTN_Update");
        ASSERT_TRUE(f->isVisible());
        click(f, "BTN_Update");
    });
    EXPECT_EQ(showKXInputRec2(1, &rec), 2);
    EXPECT_EQ(rec.startPt.x, 50);
    EXPECT_EQ(rec.startPt.y, -45);
}

// A stored size of 0 (a file may hold one) shows the text-size setting, whatever it is now.
TEST_F(KXInputRec2, AStoredZeroSizeShowsTheSetting)
{
    TPRec rec = figure(PK_TEXT);
    rec.startPt.x = 0;
    // The setting is changed before the dialog opens, and a stored 0 shows the new 45 as 4.5.
    cfgSetInt(kxTextSize, 45);
    whenModal([](QWidget* f) {
        EXPECT_EQ(text(child<QLineEdit>(f, "ED_SIZE")->text()), "4.5");
        click(f, "BTN_Cancel");
    });
    EXPECT_EQ(showKXInputRec2(1, &rec), 1);
}

TEST_F(KXInputRec2, VisibleControlsFollowTheKind)
{
    // size, size2/position, fill, link, marks
    const struct {
        int kind;
        bool size, callout, fill, link, marks;
    } rows[] = {
        {PK_POLYGON, false, false, true, false, false},  {PK_POLYLINE, false, false, false, false, false},
        {PK_LEADER, false, false, false, false, false},  {PK_LEADER_MARKS, false, false, false, false, true},
        {PK_TEXT, true, false, false, false, false},     {PK_CIRCLE, false, false, true, false, false},
        {PK_CALLOUT, true, true, false, false, false},    {PK_LOT_POLYGON, false, false, false, false, false},
        {PK_LINK_POLYGON, false, false, false, true, false},
    };
    // Name and layer row show for every kind; the other groups each follow their row in the table
    // above.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        TPRec rec = figure(row.kind);
        whenModal([&](QWidget* f) {
            EXPECT_EQ(text(f->windowTitle()), "データ入力");
            EXPECT_TRUE(child<QLineEdit>(f, "ED_Name")->isVisible());
            EXPECT_TRUE(child<QComboBox>(f, "CB_Layer")->isVisible());
            EXPECT_EQ(child<QLabel>(f, "L_SIZE")->isVisible(), row.size);
            EXPECT_EQ(child<QLineEdit>(f, "ED_SIZE")->isVisible(), row.size);
            EXPECT_EQ(child<QLabel>(f, "L_SIZE2")->isVisible(), row.callout);
            EXPECT_EQ(child<QLineEdit>(f, "ED_SIZE2")->isVisible(), row.callout);
            EXPECT_EQ(child<QGroupBox>(f, "RG_DIMPOS")->isVisible(), row.callout);
            EXPECT_EQ(child<QCheckBox>(f, "CBOX_FILL")->isVisible(), row.fill);
            EXPECT_EQ(child<QGroupBox>(f, "GB_AzaFig")->isVisible(), row.link);
            EXPECT_EQ(child<QGroupBox>(f, "GB_SEDef")->isVisible(), row.marks);
            click(f, "BTN_Cancel");
        });
        EXPECT_EQ(showKXInputRec2(1, &rec), 1);
    }
}

TEST_F(KXInputRec2, ConfirmKeepsTheCallersPoints)
{
    // The input record's buffer of 2000 points is never copied or touched.
    TPRec rec = figure(PK_POLYGON);
    // Only 3 of the 2000 points are in use; the data-pointer check proves the vector was neither
    // reallocated nor replaced, and both ends keep their values.
    rec.pts.resize(2000);
    rec.pts[0] = {11, 12};
    rec.pts[1999] = {13, 14};
    rec.nPts = 3;
    const TPoint* buffer = rec.pts.data();
    whenModal([](QWidget* f) {
        setText(f, "ED_Name", "面");
        click(f, "BTN_Update");
    });
    ASSERT_EQ(showKXInputRec2(2, &rec), 3);
    EXPECT_EQ(rec.name, "面");
    EXPECT_EQ(rec.pts.data(), buffer);
    ASSERT_EQ(rec.pts.size(), 2000u);
    EXPECT_EQ(rec.pts[0], (TPoint{11, 12}));
    EXPECT_EQ(rec.pts[1999], (TPoint{13, 14}));
    EXPECT_EQ(rec.nPts, 3);
}

TEST_F(KXInputRec2, WithoutLayerSetTheListIsEmpty)
{
    // A fresh layer set with no layers added, so the list is empty and a confirm stores -1.
    layTblCreate(1);
    TPRec rec = figure(PK_POLYLINE);
    whenModal([](QWidget* f) {
        EXPECT_EQ(child<QComboBox>(f, "CB_Layer")->count(), 0);
        click(f, "BTN_Update");
    });
    EXPECT_EQ(showKXInputRec2(1, &rec), 2);
    EXPECT_EQ(rec.layerIndex, -1);
}

} // namespace

// Saves a grab of the whole screen only when NURIVO_SHOT_DIR is set, named by step and the kind
// name's byte length; otherwise it does nothing.
void shot(QWidget* form, const char* step, size_t nameBytes)
{
    if (const char* dir = std::getenv("NURIVO_SHOT_DIR")) {
        // Waits 100 ms so pending painting can take place before the screen is grabbed.
        QTest::qWait(100);
        form->screen()->grabWindow(0).save(
            QStringLiteral("%1/kxinputrec2-%2-%3.png").arg(QString::fromLocal8Bit(dir), step).arg(nameBytes));
    }
}

// A long kind name neither widens the dialog nor its opened list: the dialog is as wide as
// with short names, within the screen, and the name shows elided. With NURIVO_SHOT_DIR set
// (under Xvfb) the open list is saved for a look.
TEST_F(KXInputRec2, ALongKindNameKeepsTheDialogWithinTheScreen)
{
    std::string name;
    // 80 characters alternating between 道 and 路; each takes three bytes in UTF-8, so the name is
    // 240 bytes.
    for (int i = 0; i < 80; ++i)
        name += i % 2 ? "路" : "道";
    int shortWidth = 0;
    for (const std::string& kind : {std::string("道路"), name}) {
        SCOPED_TRACE(kind.size());
        layTblCreate(1);
        layTblGet(0)->layer->layerAdd({3, kind});
        TPRec rec = figure(PK_POLYGON);
        rec.layerIndex = 0;
        whenModal([&](QWidget* f) {
            auto* list = child<QComboBox>(f, "CB_Layer");
            const QRect screen = f->screen()->availableGeometry();
            // The first pass, with the short name, records the width that the long name must
            // match.
            if (shortWidth == 0)
                shortWidth = f->width();
            EXPECT_EQ(f->width(), shortWidth);
            EXPECT_LE(f->frameGeometry().width(), screen.width());
            shot(f, "closed", kind.size());
            list->showPopup();
            // The opened list lives in its own window, so that window's width is the one compared
            // with the dialog's.
            QWidget* popup = list->view()->window();
            EXPECT_TRUE(popup->isVisible());
            EXPECT_LE(popup->width(), f->width());
            EXPECT_EQ(list->view()->textElideMode(), Qt::ElideRight);
            shot(f, "open", kind.size());
            list->hidePopup();
            click(f, "BTN_Cancel");
        });
        EXPECT_EQ(showKXInputRec2(1, &rec), 1);
    }
}

// The numbers each kind shows fit their fields whole: sizes in millimetres and the linked
// drawing's type and number (as long as an int goes).
TEST_F(KXInputRec2, NumericFieldsShowTheirLongestNumbersWhole)
{
    // Each kind shows its own numeric fields, so the widest texts are checked on the kind that
    // shows them.
    for (int kind : {PK_CALLOUT, PK_LINK_POLYGON}) {
        SCOPED_TRACE(kind);
        TPRec rec = figure(kind);
        whenModal([&](QWidget* f) {
            if (kind == PK_CALLOUT)
                formtest::expectFieldsShowWhole(f, {{"ED_SIZE", "50.0"}, {"ED_SIZE2", "50.0"}});
            else
                formtest::expectFieldsShowWhole(f, {{"ED_SNo", "-2147483648"}, {"ED_SNo2", "-2147483648"}});
            click(f, "BTN_Cancel");
        });
        EXPECT_EQ(showKXInputRec2(1, &rec), 1);
    }
}
