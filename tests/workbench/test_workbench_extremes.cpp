// A drawing whose figure file holds numbers at and beyond the ends of the 32-bit range (a
// damaged or foreign file) opens in the workbench, shows at every scale with each figure
// selected in turn, takes clicks on the sheet and saves.
#include "wbfixture.h"

#include "render/paintboxex.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Line A's numbers after the point count, line B's, the points' (a callout's three points).
const std::vector<std::string> kLineA = {"2", "300000000", "0", "15", "30", "-30", "45", "7", "8", "90"};
const std::vector<std::string> kLineB = {"100", "50", "3", "4", "5", "6", "1"};
const std::vector<std::string> kPoints = {"100", "50", "100", "150", "200", "150"};

// A figure of `kind` with field `field` of the line A numbers after the count, line B and the
// points (numbered in that order) at `v`; every one of them with a field of -1.
std::string figure(int kind, const std::string& v, int field)
{
    std::vector<std::string> fields = kLineA;
    fields.insert(fields.end(), kLineB.begin(), kLineB.end());
    fields.insert(fields.end(), kPoints.begin(), kPoints.end());
    for (int i = 0; i < static_cast<int>(fields.size()); ++i)
        if (i == field || field < 0)
            fields[static_cast<std::size_t>(i)] = v;
    const std::size_t a = kLineA.size(), b = a + kLineB.size();
    std::string s = std::to_string(kind) + " 3";
    for (std::size_t i = 0; i < a; ++i)
        s += " " + fields[i];
    s += " N" + std::to_string(kind) + "_" + std::to_string(field) + "\r\n";
    for (std::size_t i = a; i < b; ++i)
        s += fields[i] + (i + 1 < b ? " " : "\r\n");
    for (std::size_t i = b; i < fields.size(); i += 2)
        s += fields[i] + " " + fields[i + 1] + "\r\n";
    return s;
}

void idle()
{
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(WorkbenchExtremes, FiguresOfExtremeNumbersShowAtEveryScaleAndSave)
{
    const int fieldCount = static_cast<int>(kLineA.size() + kLineB.size() + kPoints.size());
    for (const std::string v : {"-2147483648", "2147483647", "2147483648", "-99999999999"}) {
        SCOPED_TRACE(v);
        wbtest::resetWorkbench();
        wbtest::Sheet sheet(1, 2400, 1800, true);
        std::string body;
        int n = 0;
        for (int kind : {0, 1, 2, 3, 4, 5, 6, 10, 11})
            for (int field = -1; field < fieldCount; ++field, ++n)
                body += figure(kind, v, field);
        testutil::writeBytes(sheet.drawing.zkiPath[0], std::to_string(n) + " 4\r\n" + body);
        testutil::MessageRecorder quiet; // "複雑すぎる" may come
        sheet.load(0);
        ASSERT_EQ(sheet.store().PD_GetCount(), n);

        TFrm_KXInput form;
        form.openOn(&sheet.drawing);
        form.resize(QSize(700, 560));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        for (int item : {0, 1, 2, 3}) {
            form.setScaleIndex(item);
            form.RG_ScaleClick();
            form.scrollTo(0, 0);
            idle();
            // Each figure selected: its points are marked over the picture, and with
            // "画面中央へ移動" ticked (and by the key M) its label is brought to the middle.
            auto* move = form.findChild<QCheckBox*>(QStringLiteral("CB_Move"));
            ASSERT_NE(move, nullptr);
            move->setChecked(item % 2 == 1);
            for (int row = 1; row <= n; ++row) {
                form.setGridRow(row);
                form.SG_KxClick();
                if (item % 2 == 0)
                    form.FormKeyDown('M');
                form.PaintBoxEx1->repaint();
            }
            move->setChecked(false);
            for (QPoint at : {QPoint(50, 25), QPoint(25, 12), QPoint(12, 6), QPoint(100, 75)}) {
                QTest::mouseClick(form.PaintBoxEx1, Qt::LeftButton, {}, at);
                QTest::mouseClick(form.PaintBoxEx1, Qt::RightButton, {}, at);
            }
            idle();
        }
        // The magnifier centred on a snapped far vertex, the cursor at the other end.
        wb.loupeCentre = TPoint{-2147483647 - 1, 2147483647};
        wb.curPoint = TPoint{2147483647, -2147483647 - 1};
        form.PaintBoxEx2->repaint();
        form.hide();
        EXPECT_EQ(sheet.store().PD_SaveFile(sheet.drawing.zkiPath[0]), 1);
    }
}
