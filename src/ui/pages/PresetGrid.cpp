#include "ui/pages/PresetGrid.h"

#include "app/ClientApp.h"
#include "settings/Translation.h"

namespace {

constexpr const char* kLabelPattern = " Preset %2d";
const CString kNumberField = QStringLiteral("%2d");
constexpr QChar kShortened = u'.';
// The labels' font heights, tried from the largest: the smallest still reads on a handheld.
constexpr int kFontHeights[] = {kDefaultFontHeight, 11, 10};

int TextWidth(CDC& dc, const CString& text) {
    RECT measured{0, 0, 0, 0};
    dc.DrawText(text, &measured, DT_CALCRECT);
    return measured.Width();
}

CFont FontOfHeight(int height) {
    CFont font;
    font.height = height;
    return font;
}

}  // namespace

CPresetGrid::CPresetGrid(QWidget* parent, HWND notifyWindow, UINT notifyMessage)
    : CButtonGrid(parent), m_notifyWindow(notifyWindow), m_notifyMessage(notifyMessage) {
    SetListName("Presets");
}

CString CPresetGrid::GetLabel(int index) const {
    const CString pattern = Translate(kLabelPattern);
    if (m_room < 0 || pattern != m_pattern || !m_numbered) {
        return FormatText(pattern, index + 1);
    }
    return m_prefix + FormatText(kNumberField, index + 1) + m_suffix;
}

void CPresetGrid::FitLabels(CDC& dc, int room) {
    const CString pattern = Translate(kLabelPattern);
    if (room == m_room && pattern == m_pattern) {
        return;
    }
    m_room = room;
    m_pattern = pattern;
    const auto field = pattern.indexOf(kNumberField);
    m_numbered = field >= 0;
    if (!m_numbered) {
        return;  // every cell shows the same text: nothing to keep whole
    }
    CString word = pattern.left(field);
    m_suffix = pattern.mid(field + kNumberField.size());
    // The gap before the number stays; the word loses letters from its end, marked with a dot.
    CString gap;
    while (!word.isEmpty() && word.back().isSpace()) {
        gap.prepend(word.back());
        word.chop(1);
    }
    const CString widest = FormatText(kNumberField, kPresets) + m_suffix;
    m_prefix = word + gap;
    // The largest font in which the longest label fits whole; else the smallest.
    const CFont before = dc.SelectFont(FontOfHeight(kFontHeights[0]));
    for (const int height : kFontHeights) {
        m_fontHeight = height;
        dc.SelectFont(FontOfHeight(height));
        if (TextWidth(dc, m_prefix + widest) <= room) {
            break;
        }
    }
    while (TextWidth(dc, m_prefix + widest) > room && !word.isEmpty()) {
        word.chop(1);
        // Down to the spaces before the word, nothing but the number is left.
        m_prefix = word.trimmed().isEmpty() ? word : word + kShortened + gap;
    }
    dc.SelectFont(before);
}

CFont CPresetGrid::GetLabelFont() const {
    return FontOfHeight(m_fontHeight);
}

void CPresetGrid::DrawItem(CDC& dc, RECT rect, int index, bool pressed) {
    FitLabels(dc, rect.Width() - 2 * kTextInset);
    const CFont before = dc.SelectFont(GetLabelFont());
    CButtonGrid::DrawItem(dc, rect, index, pressed);
    dc.SelectFont(before);
}

void CPresetGrid::GetItem(int index, CString* text, int* icon, unsigned* flags) {
    *text = GetLabel(index);
    *icon = 0;
    *flags = kShown;
}

void CPresetGrid::OnItemClicked(int index) {
    if (index < 0) {
        CButtonGrid::OnItemClicked(index);
        return;
    }
    // The page beeps and checks the PTZ gate; a grid without a session has nothing to offer.
    if (theApp.m_session.IsConnected() && IsWindow(m_notifyWindow) && m_notifyMessage != 0) {
        PostNotice(m_notifyWindow, m_notifyMessage, Notice{index});
    }
}
