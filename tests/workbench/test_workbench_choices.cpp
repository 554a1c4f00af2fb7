// The workbench's radio buttons and check boxes act on the change of their choice, whatever
// made it: a mouse click, a key, or the actions that screen readers, switch access and outside
// drivers give through the accessibility bus (its "Toggle" is no click). One click acts once;
// a choice the program sets itself keeps its old effects.
#include "wbfixture.h"

#include "formtest.h"
#include "render/paintboxex.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>

namespace {

using wbtest::polygon;
using wbtest::Sheet;

struct Choices : wbtest::WorkbenchTest {};

// The accessible action `action` on the control, as an outside driver calls it.
void accessibleAction(QAbstractButton* b, const QString& action)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(b);
    ASSERT_TRUE(face != nullptr && face->actionInterface() != nullptr) << b->objectName().toStdString();
    face->actionInterface()->doAction(action);
    // The press is a click after a short animation: it is over when the button is up again.
    if (action == QAccessibleActionInterface::pressAction()) {
        EXPECT_TRUE(QTest::qWaitFor([b] { return !b->isDown(); }, 2000));
    }
}

TEST(ActOnChoice, ActsOnceOnEveryChangeWhateverMadeIt)
{
    // What Qt offers a radio button and a check box on the bus: "Toggle", which is no click.
    // A driver may still call the press action, a click after a short animation.
    QWidget box;
    auto* lay = new QVBoxLayout(&box);
    QButtonGroup group;
    QAbstractButton* b[4] = {new QRadioButton("1/1"), new QRadioButton("1/2"), new QRadioButton("1/4"),
                             new QCheckBox("名称表示")};
    for (int i = 0; i < 3; ++i)
        group.addButton(b[i], i);
    b[0]->setChecked(true);
    int acts[4] = {};
    for (int i = 0; i < 4; ++i) {
        lay->addWidget(b[i]);
        actOnChoice(b[i], &box, [&acts, i] { ++acts[i]; });
    }
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    for (QAbstractButton* button : {b[0], b[3]}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(face && face->actionInterface());
        EXPECT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    }

    auto mouse = [&](int i) { QTest::mouseClick(b[i], Qt::LeftButton, {}, QPoint(6, b[i]->height() / 2)); };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::array<int, 4> acts; // after the step
        int checked;             // the radio button checked after it
    } steps[] = {
        {"toggle 1/2", [&] { accessibleAction(b[1], QAccessibleActionInterface::toggleAction()); }, {0, 1, 0, 0}, 1},
        {"toggle the checked 1/2", [&] { accessibleAction(b[1], QAccessibleActionInterface::toggleAction()); }, {0, 1, 0, 0}, 1},
        {"press 1/4", [&] { accessibleAction(b[2], QAccessibleActionInterface::pressAction()); }, {0, 1, 1, 0}, 2},
        {"click the checked 1/4", [&] { mouse(2); }, {0, 1, 2, 0}, 2},
        {"click 1/1", [&] { mouse(0); }, {1, 1, 2, 0}, 0},
        {"arrow down to 1/2", [&] { b[0]->setFocus(); QTest::keyClick(b[0], Qt::Key_Down); }, {1, 2, 2, 0}, 1},
        {"set 1/4 quietly", [&] { const QSignalBlocker quiet(b[2]); b[2]->setChecked(true); }, {1, 2, 2, 0}, 2},
        {"click the box", [&] { mouse(3); }, {1, 2, 2, 1}, 2},
        {"space on the box", [&] { b[3]->setFocus(); QTest::keyClick(b[3], Qt::Key_Space); }, {1, 2, 2, 2}, 2},
        {"toggle the box", [&] { accessibleAction(b[3], QAccessibleActionInterface::toggleAction()); }, {1, 2, 2, 3}, 2},
        {"press the box", [&] { accessibleAction(b[3], QAccessibleActionInterface::pressAction()); }, {1, 2, 2, 4}, 2},
        {"the box set by the program", [&] { b[3]->setChecked(!b[3]->isChecked()); }, {1, 2, 2, 5}, 2},
        {"the click of a program", [&] { b[1]->click(); }, {1, 3, 2, 5}, 1},
    };
    for (const Step& s : steps) {
        s.act();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(acts[i], s.acts[static_cast<size_t>(i)]) << s.what << ": button " << i;
        EXPECT_EQ(group.checkedId(), s.checked) << s.what;
    }
}

// The workbench on a small colour sheet with one named figure, shown whole at 1/1 so that
// each display option changes what the view shows.
struct Bench {
    Sheet sheet{1, 400, 300, true};
    TFrm_KXInput form;

    Bench()
    {
        sheet.load(0);
        TPRec figure = polygon("宅地", 120, 80, 160);
        figure.flags = 1; // filled
        sheet.store().PD_AddPoly(0, figure);
        form.openOn(&sheet.drawing);
        form.resize(900, 700);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.setScaleIndex(0);
        form.RG_ScaleClick();
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 50; ++i)
            QApplication::processEvents();
    }
    QAbstractButton* button(const char* name) { return formtest::child<QAbstractButton>(&form, name); }
    // What the window shows of the sheet view now, without painting it again.
    QImage shown()
    {
        const QRect at(form.PaintBoxEx1->mapTo(&form, QPoint(0, 0)), form.PaintBoxEx1->size());
        return form.screen()->grabWindow(form.winId(), at.x(), at.y(), at.width(), at.height()).toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The view as a paint of the current choices draws it.
    QImage fresh() { return form.PaintBoxEx1->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

using Way = std::function<void(Bench&, QAbstractButton*)>;
const std::map<std::string, Way>& ways()
{
    static const std::map<std::string, Way> all = {
        {"Toggle", [](Bench&, QAbstractButton* b) { accessibleAction(b, QAccessibleActionInterface::toggleAction()); }},
        {"Press", [](Bench&, QAbstractButton* b) { accessibleAction(b, QAccessibleActionInterface::pressAction()); }},
        {"mouse", [](Bench& w, QAbstractButton* b) { formtest::click(&w.form, b->objectName().toLatin1().constData()); }},
    };
    return all;
}

// Each way of choosing acts: the view's scale, the drawing modes and the band.
TEST_F(Choices, EveryWayOfChoosingSetsScaleAndMode)
{
    struct Case {
        const char* control;
        std::function<bool(Bench&)> acted;
    } cases[] = {
        {"RG_Scale2", [](Bench& w) { return wb.viewDivisor == 4 && w.form.PaintBoxEx1->size() == QSize(100, 75); }},
        {"RB_HVLine", [](Bench&) { return wb.drawTag == 6 && wb.inputMode == 3 && wb.inputRec.nPts == 0; }},
        {"RadioButton3", [](Bench&) { return wb.drawTag == 11 && wb.inputRec.nPts == 0; }},
        {"CB_Oresen", [](Bench&) { return wb.drawTag == 23 && wb.inputRec.nPts == 0; }},
    };
    for (const Case& c : cases) {
        for (const auto& [way, choose] : ways()) {
            wbtest::resetWorkbench();
            Bench w;
            ASSERT_EQ(wb.viewDivisor, 1);
            ASSERT_EQ(wb.drawTag, 1);
            wb.inputRec.nPts = 2; // a figure in progress, which a new mode drops
            choose(w, w.button(c.control));
            EXPECT_TRUE(c.acted(w)) << c.control << " by " << way;
            EXPECT_TRUE(w.button(c.control)->isChecked()) << c.control << " by " << way;
        }
    }
}

// Each way of choosing a display option shows the sheet view with it.
TEST_F(Choices, EveryWayOfChoosingRepaintsTheViewWithTheOption)
{
    for (const char* control : {"RG_Paint0", "RG_Paint2", "CB_DrawBack", "CB_DrawName", "CB_Touka"}) {
        for (const auto& [way, choose] : ways()) {
            wbtest::resetWorkbench();
            Bench w;
            const QImage before = w.shown();
            ASSERT_TRUE(before == w.fresh()) << control;
            choose(w, w.button(control));
            w.settle();
            const QImage after = w.shown();
            const QImage want = w.fresh();
            EXPECT_TRUE(want != before) << control << " changes nothing to see";
            EXPECT_TRUE(after == want) << control << " by " << way << ": the view shows the old choice";
        }
    }
}

// A click acts once, on the change it makes: a figure begun after the change (by a slot of the
// button's own that runs after the form's) survives the rest of the click. A click on the mode
// already chosen starts afresh, as it always has.
TEST_F(Choices, AClickActsOnce)
{
    for (const char* control : {"RB_HVLine", "CB_Oresen"}) {
        wbtest::resetWorkbench();
        Bench w;
        QAbstractButton* b = w.button(control);
        QObject::connect(b, &QAbstractButton::toggled, &w.form, [](bool on) {
            if (on)
                wb.inputRec.nPts = 3;
        });
        formtest::click(&w.form, control);
        EXPECT_EQ(wb.inputRec.nPts, 3) << control;
    }
    wbtest::resetWorkbench();
    Bench w;
    ASSERT_TRUE(w.form.RB_PolyGon2->isChecked());
    wb.inputRec.nPts = 3;
    formtest::click(&w.form, "RB_PolyGon2");
    EXPECT_EQ(wb.inputRec.nPts, 0);
}

// The program's own choices keep their effects: the keys "1" … "4" show their scale and act
// once; unticking the band shows "多角形" and sets the polygon.
TEST_F(Choices, TheProgramsOwnChoices)
{
    Bench w;
    QTest::keyClick(w.form.SG_Kx, Qt::Key_3);
    EXPECT_EQ(wb.viewDivisor, 4);
    EXPECT_TRUE(w.button("RG_Scale2")->isChecked());
    QTest::keyClick(w.form.SG_Kx, Qt::Key_4);
    EXPECT_EQ(wb.viewDivisor, 8);
    EXPECT_TRUE(w.button("RG_Scale3")->isChecked());

    formtest::click(&w.form, "RB_Arrow2");
    formtest::click(&w.form, "CB_Oresen");
    ASSERT_EQ(wb.drawTag, 23);
    accessibleAction(w.form.CB_Oresen, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(wb.drawTag, 1);
    EXPECT_TRUE(w.form.RB_PolyGon2->isChecked());
    EXPECT_FALSE(w.form.RB_Arrow2->isChecked());
}

} // namespace
