// The drawing-settings dialog driven through its controls: layer rows, refusals, the drawing
// settings and the colour field.
#include "dialogs/defsakuzu.h"
#include "formtest.h"
#include "model/kxtbl.h"
#include "model/layer.h"
#include "model/laytbl.h"
#include "platform/satint.h"
#include "platform/ui.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

TLayerRec row(int code, const char* name, int color, int lineCode, int spare = 5, int legend = 0)
{
    TLayerRec r;
    r.code = code;
    r.name = name;
    r.color = color;
    r.lineCode = lineCode;
    r.spareValue = spare;
    r.legendMode = legend;
    return r;
}

// Two entries: the figure layer with three rows, a second with one row.
void makeLayers()
{
    layTblCreate(2);
    layTblGet(0)->name = "図形等";
    layTblGet(1)->name = "境界";
    TLayer& a = *layTblGet(0)->layer;
    a.count = 0;
    a.layerAdd(row(10, "道路", 0x0000FF, 102));
    a.layerAdd(row(20, "水路", 0xFF0000, 1));
    a.layerAdd(row(30, "建物", 0x00FF00, 305));
    TLayer& b = *layTblGet(1)->layer;
    b.count = 0;
    b.layerAdd(row(1, "筆界", 0, 1));
}

template <class T>
T* child(const char* name)
{
    T* w = Frm_DefSakuzu->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void click(const char* name)
{
    QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton);
}

void setText(const char* name, const QString& text)
{
    QLineEdit* e = child<QLineEdit>(name);
    e->clear();
    // QTest types only Latin-1 keys; other text is put in as an input method would.
    bool latin = true;
    for (QChar c : text)
        latin = latin && c.unicode() < 0x80;
    if (latin)
        QTest::keyClicks(e, text);
    else
        e->insert(text);
}

// Opens the dialog on `index`, runs `act` inside it and leaves with "終了".
int runDialog(int index, const std::function<void()>& act)
{
    QTimer::singleShot(0, [act] {
        act();
        if (Frm_DefSakuzu->isVisible())
            click("Btn_Exit");
    });
    return showDefSakuzu(index);
}

void selectRow(int gridRow)
{
    QTableWidget* g = child<QTableWidget>("StringGrid1");
    g->setCurrentCell(gridRow - 1, 0);
}

class DefSakuzu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::useScripted();
        defSakuzuCreate();
        makeLayers();
    }
    void TearDown() override { defSakuzuDestroy(); }
    static std::vector<std::string> messages() { return formtest::messages(); }
};

TEST_F(DefSakuzu, FormShowsTheListAndStartsAtTheFirstRowEachOpening)
{
    TLayer& a = *layTblGet(0)->layer;
    a.current = 2;
    int result = runDialog(0, [&] {
        EXPECT_EQ(Frm_DefSakuzu->windowTitle(), QStringLiteral("作図設定"));
        EXPECT_EQ(Frm_DefSakuzu->height(), 394);
        EXPECT_GE(Frm_DefSakuzu->width(), 434);
        QTableWidget* g = child<QTableWidget>("StringGrid1");
        ASSERT_EQ(g->rowCount(), 3);
        EXPECT_EQ(g->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("線種"));
        EXPECT_EQ(g->item(0, 0)->text(), QStringLiteral("  10"));
        EXPECT_EQ(g->item(0, 4)->text(), QStringLiteral("破線"));
        EXPECT_EQ(g->item(2, 3)->text(), QStringLiteral("5"));
        EXPECT_EQ(g->item(2, 4)->text(), QStringLiteral("一点鎖線"));
        EXPECT_EQ(g->item(1, 2)->background().color(), QColor(0, 0, 255));
        EXPECT_EQ(g->currentRow(), 0);
        EXPECT_EQ(a.current, 0);
        EXPECT_EQ(child<QLineEdit>("ED_Code")->text(), QStringLiteral("10"));
        EXPECT_EQ(child<QComboBox>("CB_Width")->currentText(), QStringLiteral("2"));
        EXPECT_EQ(child<QComboBox>("CB_Style")->currentIndex(), 1);
        EXPECT_FALSE(child<QComboBox>("CB_Mode")->isVisible());
        EXPECT_FALSE(child<QComboBox>("CB_AreaVal")->isVisible());
        selectRow(3);
        EXPECT_EQ(a.current, 2);
        EXPECT_EQ(child<QLineEdit>("ED_Name")->text(), QStringLiteral("建物"));
        // Escape does nothing.
        QTest::keyClick(Frm_DefSakuzu, Qt::Key_Escape);
        EXPECT_TRUE(Frm_DefSakuzu->isVisible());
        // The other list.
        QComboBox* names = child<QComboBox>("CB_LayName");
        ASSERT_EQ(names->count(), 2);
        EXPECT_EQ(names->itemText(0), QStringLiteral("図形等"));
        names->setCurrentIndex(1);
        emit names->activated(1);
        EXPECT_EQ(g->rowCount(), 1);
        EXPECT_EQ(child<QLineEdit>("ED_Name")->text(), QStringLiteral("筆界"));
    });
    EXPECT_EQ(result, 2);
    // Reopened: the first row again.
    runDialog(0, [&] { EXPECT_EQ(a.current, 0); });
    EXPECT_EQ(a.current, 0);
}

// The grid's titles ("コード") and the style names ("一点鎖線") show whole in the grid's own
// font; its five columns show without scrolling sideways, and the form has grown so that the
// row's fields and "終了" stand beside and below it, inside the form.
TEST_F(DefSakuzu, GridColumnsFitTheirTitlesAndStyleNames)
{
    runDialog(0, [] {
        QTableWidget* g = child<QTableWidget>("StringGrid1");
        QHeaderView* h = g->horizontalHeader();
        const QFontMetrics titleFont(h->font()), cellFont(g->font());
        const int titleMargins = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        const int cellMargins = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
        int columns = 0;
        for (int c = 0; c < g->columnCount(); ++c) {
            const QString title = g->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(g->columnWidth(c), titleFont.horizontalAdvance(title) + titleMargins) << title.toStdString();
            columns += g->columnWidth(c);
        }
        QComboBox* styles = child<QComboBox>("CB_Style");
        for (int i = 0; i < styles->count(); ++i)
            EXPECT_GE(g->columnWidth(4), cellFont.horizontalAdvance(styles->itemText(i)) + cellMargins)
                << styles->itemText(i).toStdString();
        EXPECT_GE(g->columnWidth(0), cellFont.horizontalAdvance(QStringLiteral("9999")) + cellMargins);
        EXPECT_LE(columns, g->viewport()->width());
        // The design's widths where they suffice: the name keeps its 103.
        EXPECT_EQ(g->columnWidth(1), 103);
        const QRect form = Frm_DefSakuzu->rect();
        auto place = [](QWidget* w) { return QRect(w->mapTo(Frm_DefSakuzu, QPoint(0, 0)), w->size()); };
        for (const char* name : {"ED_Code", "ED_Name", "ST_Col", "CB_Width", "CB_Style", "Btn_LayModify",
                                 "Btn_LayDel", "Btn_LayAdd", "Btn_Exit"}) {
            QWidget* w = child<QWidget>(name);
            EXPECT_TRUE(form.contains(place(w))) << name;
            EXPECT_FALSE(place(w).intersects(place(g))) << name;
        }
        EXPECT_GT(place(child<QWidget>("ED_Code")).left() - 56, place(g).right());
        if (const char* shots = std::getenv("NURIVO_SHOT_DIR")) {
            QTest::qWait(100);
            Frm_DefSakuzu->screen()->grabWindow(0).save(QString::fromLocal8Bit(shots) + "/defsakuzu.png");
        }
    });
}

// The numbers of both pages show whole in their fields: codes, widths, sizes in millimetres.
TEST_F(DefSakuzu, NumericFieldsShowTheirLongestNumbersWhole)
{
    runDialog(0, [] {
        formtest::expectFieldsShowWhole(Frm_DefSakuzu, {{"ED_Code", "99999"},
                                                        {"CB_Width", "99"},
                                                        {"ED_TxtSize", "50.0"},
                                                        {"ED_SArrSize", "50.0"},
                                                        {"ED_EArrSize", "50.0"}});
    });
}

TEST_F(DefSakuzu, EnterInAFieldNeitherChangesTheRowNorGrowsTheLists)
{
    TLayer& a = *layTblGet(0)->layer;
    const TLayerRec before = a.rows[0];
    runDialog(0, [&] {
        QComboBox* width = child<QComboBox>("CB_Width");
        width->lineEdit()->selectAll();
        QTest::keyClicks(width->lineEdit(), "7");
        QTest::keyClick(width->lineEdit(), Qt::Key_Return);
        QLineEdit* code = child<QLineEdit>("ED_Code");
        code->selectAll();
        QTest::keyClicks(code, "99");
        QTest::keyClick(code, Qt::Key_Return);
        EXPECT_TRUE(Frm_DefSakuzu->isVisible());
        // The list keeps its five widths; the typed one stays as text.
        EXPECT_EQ(width->count(), 5);
        EXPECT_EQ(width->currentText(), QStringLiteral("7"));
        // The row changes only with "更新" or "追加".
        EXPECT_EQ(a.count, 3);
        EXPECT_EQ(a.rows[0].code, before.code);
        EXPECT_EQ(a.rows[0].lineCode, before.lineCode);
    });
}

TEST_F(DefSakuzu, ModifyKeepsSpareValueAndRefusesAnotherRowsCode)
{
    TLayer& a = *layTblGet(0)->layer;
    runDialog(0, [&] {
        selectRow(2); // code 20
        // Same code, new name, width typed as 7, style 一点鎖線.
        setText("ED_Name", QStringLiteral("水路２"));
        child<QComboBox>("CB_Width")->setEditText(QStringLiteral("7"));
        child<QComboBox>("CB_Style")->setCurrentIndex(3);
        click("Btn_LayModify");
        EXPECT_EQ(a.rows[1].name, "水路２");
        EXPECT_EQ(a.rows[1].lineCode, 307);
        EXPECT_EQ(a.rows[1].spareValue, 5);
        EXPECT_EQ(child<QTableWidget>("StringGrid1")->item(1, 3)->text(), QStringLiteral("7"));
        // Code of another row: refused.
        setText("ED_Code", QStringLiteral("30"));
        click("Btn_LayModify");
        EXPECT_EQ(a.rows[1].code, 20);
        // A code that is no number gives 0; the list re-sorts and current stays at index 1.
        setText("ED_Code", QStringLiteral("abc"));
        click("Btn_LayModify");
        EXPECT_EQ(a.rows[0].code, 0);
        EXPECT_EQ(a.rows[1].code, 10);
        EXPECT_EQ(a.current, 1);
        EXPECT_EQ(child<QLineEdit>("ED_Code")->text(), QStringLiteral("10"));
    });
    EXPECT_EQ(messages(), std::vector<std::string>{"同じコードが既に登録済みです。"});
}

TEST_F(DefSakuzu, AddSortsInAndRefusesAnExistingCode)
{
    TLayer& a = *layTblGet(0)->layer;
    runDialog(0, [&] {
        selectRow(2);
        click("Btn_LayAdd"); // the current row's code 20
        EXPECT_EQ(a.count, 3);
        setText("ED_Code", QStringLiteral("15"));
        setText("ED_Name", QStringLiteral("新"));
        click("Btn_LayAdd");
        ASSERT_EQ(a.count, 4);
        EXPECT_EQ(a.rows[1].code, 15);
        EXPECT_EQ(a.rows[1].spareValue, 1);
        EXPECT_EQ(a.current, 1);
        EXPECT_EQ(child<QTableWidget>("StringGrid1")->rowCount(), 4);
    });
    EXPECT_EQ(messages(), std::vector<std::string>{"同じコードが既に登録済みです。"});
}

// A code beyond 32 bits would wrap into another code: modify and add refuse it and leave the
// list as it was; the largest code that fits is taken.
TEST_F(DefSakuzu, CodeBeyondThirtyTwoBitsIsRefused)
{
    TLayer& a = *layTblGet(0)->layer;
    runDialog(0, [&] {
        selectRow(2); // code 20
        for (const char* typed : {"99999999999", "-4294967276"}) {
            for (const char* button : {"Btn_LayModify", "Btn_LayAdd"}) {
                SCOPED_TRACE(std::string(typed) + " " + button);
                setText("ED_Code", QString::fromLatin1(typed));
                click(button);
                ASSERT_EQ(a.count, 3);
                EXPECT_EQ(a.rows[1].code, 20);
            }
        }
        setText("ED_Code", QStringLiteral("2147483647"));
        click("Btn_LayAdd");
        ASSERT_EQ(a.count, 4);
        EXPECT_EQ(a.rows[3].code, 2147483647);
    });
    EXPECT_EQ(messages(), std::vector<std::string>(4, "コードが範囲外です。"));
}

TEST_F(DefSakuzu, DeleteKeepsTheLastRowAndClampsTheSelection)
{
    TLayer& a = *layTblGet(0)->layer;
    TLayer& b = *layTblGet(1)->layer;
    runDialog(0, [&] {
        selectRow(3);
        click("Btn_LayDel");
        EXPECT_EQ(a.count, 2);
        EXPECT_EQ(a.current, 1); // the row now last
        EXPECT_EQ(child<QLineEdit>("ED_Code")->text(), QStringLiteral("20"));
        EXPECT_EQ(child<QTableWidget>("StringGrid1")->currentRow(), 1);
    });
    runDialog(1, [&] { click("Btn_LayDel"); });
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(messages(), std::vector<std::string>{"最後のデータは、削除できません。"});
}

TEST_F(DefSakuzu, ModifyOnAnEmptyListAddsTheRow)
{
    TLayer& b = *layTblGet(1)->layer;
    b.count = 0;
    runDialog(1, [&] {
        setText("ED_Code", QStringLiteral("7"));
        setText("ED_Name", QStringLiteral("追"));
        click("Btn_LayModify");
    });
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(b.rows[0].code, 7);
    EXPECT_EQ(b.rows[0].name, "追");
}

TEST_F(DefSakuzu, ColourFieldTakesThePickedColourAndTheRowOnlyOnModify)
{
    TLayer& a = *layTblGet(0)->layer;
    runDialog(0, [&] {
        ui::scriptColor(0x123456);
        QTest::mouseClick(child<TColorField>("ST_Col"), Qt::LeftButton);
        EXPECT_EQ(child<TColorField>("ST_Col")->color(), 0x123456);
        EXPECT_EQ(a.rows[0].color, 0x0000FF);
        // Cancelled: unchanged.
        ui::scriptAnswer(ui::Answer::Cancel);
        QTest::mouseClick(child<TColorField>("ST_Col"), Qt::LeftButton);
        EXPECT_EQ(child<TColorField>("ST_Col")->color(), 0x123456);
        click("Btn_LayModify");
        EXPECT_EQ(a.rows[0].color, 0x123456);
    });
}

struct SettingsCase {
    int stored;        // TextSize
    const char* shown; // as the field shows it
    const char* typed;
    int storedAfter;
};

TEST_F(DefSakuzu, DrawingSettingsShownInMillimetresAndStoredInTenths)
{
    const SettingsCase cases[] = {
        {30, "3.0", "3.0", 30},
        {25, "2.5", "2.55", 25},
        {7, "0.7", "0.1", 1},
        {123, "12.3", " 4.99 ", 49},
        {11890, "1189.0", "1189.05", 11890},
    };
    for (const SettingsCase& c : cases) {
        cfgSetInt(kxTextSize, c.stored);
        cfgSetInt(kxSArrowSize, 10);
        cfgSetInt(kxEArrowSize, 20);
        cfgSetInt(kxFontType, 1);
        cfgSetInt(kxVtxVal, 3);
        cfgSetInt(kxAreaVal, 9); // outside its list
        runDialog(0, [&] {
            EXPECT_EQ(child<QLineEdit>("ED_TxtSize")->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(child<QLineEdit>("ED_SArrSize")->text(), QStringLiteral("1.0"));
            EXPECT_TRUE(child<QRadioButton>("RB_DSP_M")->isChecked());
            EXPECT_EQ(child<QComboBox>("CB_VtxVal")->currentIndex(), 2);
            EXPECT_EQ(child<QComboBox>("CB_AreaVal")->currentIndex(), -1);
            setText("ED_TxtSize", QString::fromLatin1(c.typed));
            child<QRadioButton>("RB_DSP_G")->setChecked(true);
            child<QComboBox>("CB_VtxVal")->setCurrentIndex(9);
            click("Btn_Modify4");
        });
        EXPECT_EQ(cfgGetInt(kxTextSize), c.storedAfter) << c.typed;
        EXPECT_EQ(cfgGetInt(kxSArrowSize), 10);
        EXPECT_EQ(cfgGetInt(kxEArrowSize), 20);
        EXPECT_EQ(cfgGetInt(kxFontType), 0);
        EXPECT_EQ(cfgGetInt(kxVtxVal), 10);
        EXPECT_EQ(cfgGetInt(kxAreaVal), 9);
    }
}

// A size is wholly a number from 0.1 mm to the 1189 mm of the largest paper's long side: any
// other is refused with its field's name, the field shows the setting again, and nothing of the
// page is stored, the sizes before and after it, the font and the tolerance included.
TEST_F(DefSakuzu, SizesOutsideTheRangeAreRefusedAndNothingIsStored)
{
    const char* typed[] = {"2147483648", "1e12", "1189.1", "-1", "-1e12", "0", "0.09", "nan",
                           "inf",        "0x10", "1e999",  "x",  "",      "4.99mm"};
    const struct {
        const char* name;
        const char* what;
        const char* shown; // the setting, shown again
    } fields[] = {{"ED_TxtSize", "文字・番号", "3.0"}, {"ED_SArrSize", "起点円", "2.5"}, {"ED_EArrSize", "終点矢印", "2.0"}};
    cfgSetInt(kxTextSize, 30);
    cfgSetInt(kxSArrowSize, 25);
    cfgSetInt(kxEArrowSize, 20);
    cfgSetInt(kxFontType, 0);
    cfgSetInt(kxVtxVal, 3);
    std::vector<std::string> expected;
    runDialog(0, [&] {
        for (const auto& f : fields) {
            for (const char* t : typed) {
                SCOPED_TRACE(std::string(f.name) + " " + t);
                setText("ED_TxtSize", QStringLiteral("5.0"));
                setText("ED_SArrSize", QStringLiteral("6.0"));
                setText("ED_EArrSize", QStringLiteral("7.0"));
                setText(f.name, QString::fromLatin1(t));
                child<QRadioButton>("RB_DSP_M")->setChecked(true);
                child<QComboBox>("CB_VtxVal")->setCurrentIndex(9);
                click("Btn_Modify4");
                EXPECT_EQ(cfgGetInt(kxTextSize), 30);
                EXPECT_EQ(cfgGetInt(kxSArrowSize), 25);
                EXPECT_EQ(cfgGetInt(kxEArrowSize), 20);
                EXPECT_EQ(cfgGetInt(kxFontType), 0);
                EXPECT_EQ(cfgGetInt(kxVtxVal), 3);
                EXPECT_EQ(child<QLineEdit>(f.name)->text(), QString::fromLatin1(f.shown));
                expected.push_back(std::string(f.what) + "「" + t + "」は使えません。０．１から１１８９までの数値を入力してください。");
            }
        }
    });
    EXPECT_EQ(messages(), expected);
}

// A size beyond any sheet that an earlier build stored (2147483648 saturated to 2^28 - 1
// tenths) is no size the settings hold: the dialog shows the default, and "更新" of the page
// with only the font changed is taken without a word.
TEST_F(DefSakuzu, ASizeStoredBeyondAnySheetShowsTheDefaultAndDoesNotHoldUpTheFont)
{
    for (int slot : {kxTextSize, kxSArrowSize, kxEArrowSize}) {
        SCOPED_TRACE(slot);
        ui::clearRecorded();
        cfgSetInt(kxTextSize, 25);
        cfgSetInt(kxSArrowSize, 25);
        cfgSetInt(kxEArrowSize, 25);
        cfgSetInt(slot, 268435455);
        cfgSetInt(kxFontType, 0);
        runDialog(0, [&] {
            EXPECT_EQ(child<QLineEdit>(slot == kxTextSize ? "ED_TxtSize"
                                       : slot == kxSArrowSize ? "ED_SArrSize"
                                                              : "ED_EArrSize")
                          ->text(),
                      QStringLiteral("3.0"));
            child<QRadioButton>("RB_DSP_M")->setChecked(true);
            click("Btn_Modify4");
        });
        EXPECT_EQ(cfgGetInt(kxFontType), 1);
        EXPECT_EQ(cfgGetInt(slot), 30);
        EXPECT_TRUE(messages().empty());
    }
}

// The width and the style share lineCode (style × 100 + width): a typed width outside 0..99
// would read back as another style, so modify and add refuse it; 0 and 99 are taken.
TEST_F(DefSakuzu, WidthOutsideTheLineCodeIsRefused)
{
    TLayer& a = *layTblGet(0)->layer;
    runDialog(0, [&] {
        selectRow(2); // code 20, lineCode 1
        child<QComboBox>("CB_Style")->setCurrentIndex(1);
        for (const char* typed : {"100", "2147483647", "99999999999", "-1"}) {
            for (const char* button : {"Btn_LayModify", "Btn_LayAdd"}) {
                SCOPED_TRACE(std::string(typed) + " " + button);
                setText("ED_Code", QStringLiteral("25"));
                child<QComboBox>("CB_Width")->setEditText(QString::fromLatin1(typed));
                click(button);
                ASSERT_EQ(a.count, 3);
                EXPECT_EQ(a.rows[1].code, 20);
                EXPECT_EQ(a.rows[1].lineCode, 1);
            }
        }
        const struct {
            const char* typed;
            int lineCode;
        } taken[] = {{"99", 199}, {"0", 100}};
        for (const auto& t : taken) {
            child<QComboBox>("CB_Width")->setEditText(QString::fromLatin1(t.typed));
            click("Btn_LayModify");
            EXPECT_EQ(a.rows[1].lineCode, t.lineCode) << t.typed;
        }
    });
    EXPECT_EQ(messages(), std::vector<std::string>(8, "線幅が範囲外です。"));
}

TEST_F(DefSakuzu, WindowFrameGivesTwo)
{
    QTimer::singleShot(0, [] { Frm_DefSakuzu->close(); });
    EXPECT_EQ(showDefSakuzu(0), 2);
}

} // namespace

namespace {

TEST(ColourQuery, ScriptedAnswersInQueueOrder)
{
    ::setenv("NURIVO_UI_ANSWERS", "color:00FF80;input:x", 1);
    ui::useScripted();
    ::unsetenv("NURIVO_UI_ANSWERS");
    // An input query does not take a colour answer, and a colour query no input answer.
    std::string value = "keep";
    EXPECT_FALSE(ui::inputQuery("c", "p", value));
    EXPECT_EQ(value, "keep");
    int color = 0x123456;
    EXPECT_FALSE(ui::colorQuery(color));
    EXPECT_EQ(color, 0x123456);
    ui::scriptColor(0xABCDEF);
    EXPECT_TRUE(ui::colorQuery(color));
    EXPECT_EQ(color, 0xABCDEF);
    EXPECT_FALSE(ui::colorQuery(color)); // empty queue: cancelled
    ASSERT_EQ(ui::recorded().size(), 4u);
    EXPECT_EQ(ui::recorded()[2], (ui::Record{"color", "", "", "ok", "ABCDEF"}));
    EXPECT_EQ(ui::recorded()[3].answer, "cancel");
}

} // namespace
