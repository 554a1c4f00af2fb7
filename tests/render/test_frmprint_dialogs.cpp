// The print form with Qt's own print and page set-up dialogs (not the scripted ones),
// confirmed as an operator would: the page that comes out is the form's paper, also a size
// that the dialogs' lists lack (A1 and A0 as composed, a free size).
#include "printtest.h"
#include "testutil.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

namespace {

using namespace printtest;

// What a page set-up showed of its paper when it opened: the chosen entry of its size list
// and the size in its boxes, as the paper lies.
struct PaperShown {
    QString entry;
    QSizeF size;
};

// Confirms the next modal dialog once it shows; with `properties`, opens and confirms the
// print dialog's properties first. With `shown`, notes the paper that the page set-up shows.
void confirmNextDialog(bool properties = false, PaperShown* shown = nullptr)
{
    QTimer::singleShot(200, [properties, shown] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            confirmNextDialog(properties, shown);
            return;
        }
        if (properties) {
            if (auto* b = w->findChild<QPushButton*>(QStringLiteral("properties"))) {
                confirmNextDialog(false, shown);
                b->click();
            }
        } else if (shown) {
            auto* sizes = w->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
            auto* width = w->findChild<QDoubleSpinBox*>(QStringLiteral("pageWidth"));
            auto* height = w->findChild<QDoubleSpinBox*>(QStringLiteral("pageHeight"));
            if (sizes && width && height)
                *shown = {sizes->currentText(), QSizeF(width->value(), height->value())};
        }
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->accept();
    });
}

TEST(PrintDialogs, ThePageIsTheFormsPaperThroughQtsDialogs)
{
    ASSERT_FALSE(ui::isScripted());
    testutil::TempDir dir;
    const std::string pdf = dir.file("page.pdf");
    Drawing drawing;
    defaultSettings();
    aplSetKind(akColouring);
    printSetSource(&drawing.kx, 254, 1000);
    struct Case {
        int paper;
        bool properties; // opened in the print dialog
        bool setUp;      // "プリンタ設定" first
        QSizeF mm;
    };
    const Case cases[] = {
        {9, false, false, {840, 1188}}, // "9 A0縦"
        {8, true, false, {840, 594}},   // "8 A1横"
        {9, false, true, {840, 1188}},
        {0, false, false, {500, 300}},  // "0 任意"
        {4, true, true, {420, 297}},    // "4 A3横"
        {10, true, true, {1188, 840}},  // "10 A0横"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.paper << (c.properties ? " properties" : "") << (c.setUp ? " set-up" : ""));
        cfgSetInt(kxPaperSize, c.paper);
        cfgSetInt(kxPaperX, 500);
        cfgSetInt(kxPaperY, 300);
        printSetTestOutput(QPageSize(QPageSize::A4), QPageLayout::Portrait, pdf);
        withForm(c.paper, [&](TFrm_Print& f) {
            // The page set-up shows the paper as the form composes it, not the standard size
            // next to it (A0's 841 x 1189 mm for 840 x 1188).
            auto expectShown = [&](const PaperShown& shown) {
                EXPECT_FALSE(shown.entry.isEmpty());
                EXPECT_NEAR(shown.size.width(), c.mm.width(), 0.005) << shown.entry.toStdString();
                EXPECT_NEAR(shown.size.height(), c.mm.height(), 0.005) << shown.entry.toStdString();
            };
            if (c.setUp) {
                PaperShown shown;
                confirmNextDialog(false, &shown);
                QTest::mouseClick(f.Btn_DefPrint, Qt::LeftButton);
                expectShown(shown);
                const QSizeF set = printGetPrinter().pageLayout().fullRect(QPageLayout::Millimeter).size();
                EXPECT_NEAR(set.width(), c.mm.width(), 0.01);
                EXPECT_NEAR(set.height(), c.mm.height(), 0.01);
            }
            PaperShown shown;
            confirmNextDialog(c.properties, &shown);
            QTest::mouseClick(f.Btn_Print, Qt::LeftButton);
            if (c.properties)
                expectShown(shown);
        });
        const QSizeF page = pdfPageSizeMm(pdf);
        EXPECT_NEAR(page.width(), c.mm.width(), 0.2); // a PDF's page size is in whole points
        EXPECT_NEAR(page.height(), c.mm.height(), 0.2);
    }
}

// Qt's print dialog in Japanese also where Qt's own translation lacks a text; Qt's own texts
// stand where it has them.
TEST(PrintDialogs, QtsPrintDialogSpeaksJapaneseWhereItsTranslationLacksAText)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_ja.qm")))
        GTEST_SKIP() << "Qt's Japanese translations are not installed in " << folder.toStdString();
    rendertest::app();
    ASSERT_TRUE(ui::loadQtTranslations());
    QPrinter printer;
    QPrintDialog dialog(&printer);
    struct Case {
        const char* control;
        const char* text;
    };
    for (Case c : {Case{"pagesRadioButton", "ページ"}, {"duplex", "両面印刷"}, {"noDuplex", "なし"},
                   {"duplexLong", "長辺綴じ"}, {"duplexShort", "短辺綴じ"}, {"printAll", "すべて印刷"},
                   {"printRange", "先頭のページ"}}) {
        SCOPED_TRACE(c.control);
        QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(c.control));
        ASSERT_NE(w, nullptr);
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            text = g->title();
        EXPECT_EQ(text.toStdString(), c.text);
    }
    // The properties' tab of a printer's own options.
    EXPECT_EQ(QCoreApplication::translate("QPrintPropertiesWidget", "Advanced").toStdString(), "詳細設定");
    EXPECT_EQ(QCoreApplication::translate("QPrintPropertiesWidget", "Page").toStdString(), "ページ");
}

} // namespace
