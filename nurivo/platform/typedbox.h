// An editable combo box whose typed text is a value of its own: the list offers values, but
// what the operator types stands as typed. Qt's defaults would add the text to the list on
// Enter and complete "250" to a listed "2500" while it is typed.
#pragma once
#include "platform/strscan.h"
#include "platform/ui.h"

#include <QComboBox>
#include <QLineEdit>

#include <cmath>
#include <cstdint>
#include <string>

inline void setTypedTextStands(QComboBox* box)
{
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
}

// A typed number that names something (a code, a drawing) or is packed with another value:
// outside lo..hi, or beyond 32 bits where it would wrap into another number, it is refused with
// "<what>が範囲外です。", the box takes the focus and `value` stays untouched. Text without a
// number is 0, as everywhere.
inline bool typedNumberFits(QWidget* box, const QString& text, const char* what, int32_t& value,
                            int32_t lo = INT32_MIN, int32_t hi = INT32_MAX)
{
    int32_t v = 0;
    if (strToLongFits(text.toStdString(), v) && v >= lo && v <= hi) {
        value = v;
        return true;
    }
    ui::showMessage(std::string(what) + "が範囲外です。");
    box->setFocus();
    return false;
}

// A typed number that the form takes only when the whole text is one decimal number within
// lo..hi; `value` is untouched otherwise.
inline bool typedRealWithin(const QString& text, double lo, double hi, double& value)
{
    double v = 0.0;
    if (!strToRealWhole(text.toStdString(), v) || !(v >= lo && v <= hi))
        return false;
    value = v;
    return true;
}

// The refusal of a typed number outside lo..hi, or of a text that is not wholly a number, in
// the system's style: "縮尺「2,500」は使えません。１から１００００００までの数値を入力してください。"
// The bounds are written in full width; the typed text stands as typed. `kind` names what is
// asked for where a number within the range is not enough ("整数").
inline std::string typedRangeRefusal(const std::string& what, const QString& typed, std::string_view lo,
                                     std::string_view hi, const char* kind = "数値")
{
    return what + "「" + typed.toStdString() + "」は使えません。" + strFullWidthDigits(lo) + "から"
        + strFullWidthDigits(hi) + "までの" + kind + "を入力してください。";
}

// A size typed in millimetres and kept in tenths: the text is wholly a number, and its tenths,
// truncated toward zero (2.55 gives 25), lie within lo..hi. Any other text is refused by the
// field's name (`what`, its label) with the range in millimetres; `previous` then goes back
// into the field, the field takes the focus and `tenths` stays untouched.
inline bool typedSizeFits(QLineEdit* field, const std::string& what, const QString& previous, int lo, int hi,
                          int& tenths)
{
    const QString typed = field->text();
    double mm = 0.0;
    if (strToRealWhole(typed.toStdString(), mm)) {
        const double t = std::trunc(mm * 10.0);
        if (t >= lo && t <= hi) {
            tenths = static_cast<int>(t);
            return true;
        }
    }
    auto inMm = [](int v) { return v % 10 == 0 ? std::to_string(v / 10) : strPrintf("%.1lf", v * 0.1); };
    field->setText(previous);
    field->setFocus();
    ui::showMessage(typedRangeRefusal(what, typed, inMm(lo), inMm(hi)));
    return false;
}
