#include "ui/pages/AboutPanel.h"

#include "BuildSettings.h"
#include "platform/Feedback.h"
#include "settings/Translation.h"

namespace {

constexpr const char* kProgramName = "PocketKestro-C";
constexpr const char* kClosingLine = "(c) Tarnwick";

// Where the children sit, inside a one-pixel margin: the about text and the link across the
// page, then the language's caption and name side by side to the bottom.
constexpr int kMargin = 1;
constexpr int kAboutBottom = 70;
constexpr int kLinkTop = 71;
constexpr int kLinkBottom = 96;
constexpr int kLanguageTop = 97;
constexpr int kCaptionRight = 94;
constexpr int kNameLeft = 95;

}  // namespace

constexpr CMessageEntry<CAboutPanel> CAboutPanel::kMessageMap[] = {
    {kLanguageTapped, &CAboutPanel::OnLanguageTapped},
};

CAboutPanel::CAboutPanel(QWidget* parent)
    : CSkinPanel(parent),
      m_aboutText(std::make_unique<CSkinButton>(this, 0, true, 0)),
      m_link(std::make_unique<CLinkPanel>(this)),
      m_languageCaption(std::make_unique<CSkinButton>(this, 0, true, 0)),
      m_languageName(std::make_unique<CSkinButton>(this, kLanguageTapped, true, 0)) {
    m_aboutText->SetText(GetAboutText());
    ShowLanguage();
}

CAboutPanel::~CAboutPanel() = default;

CString CAboutPanel::GetAboutText() {
    return QLatin1String(kProgramName) + QStringLiteral("\r\nver. ") +
           QLatin1String(build_settings::kVersion) + QStringLiteral(" \r\n\r\n") +
           QLatin1String(kClosingLine);
}

CSkinButton* CAboutPanel::GetChild(Child child) const {
    switch (child) {
        case kAboutText:
            return m_aboutText.get();
        case kLanguageCaption:
            return m_languageCaption.get();
        case kLanguageName:
            return m_languageName.get();
        default:
            return nullptr;
    }
}

void CAboutPanel::ShowLanguage() {
    m_languageCaption->SetText(Translate("Language :"));
    m_languageName->SetText(Translate("English"));  // each language's own name
}

void CAboutPanel::OnSize(int /*width*/, int /*height*/) {
    RECT r = GetClientRect();
    r.left += kMargin;
    r.top += kMargin;
    r.right -= kMargin;
    r.bottom -= kMargin;
    m_aboutText->MoveWindow(RECT{r.left, r.top, r.right, kAboutBottom}, true);
    m_link->MoveWindow(RECT{r.left, kLinkTop, r.right, kLinkBottom}, true);
    m_languageCaption->MoveWindow(RECT{r.left, kLanguageTop, kCaptionRight, r.bottom}, true);
    m_languageName->MoveWindow(RECT{kNameLeft, kLanguageTop, r.right, r.bottom}, true);
}

void CAboutPanel::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CAboutPanel>(kMessageMap, *this, message, wParam, lParam);
}

LRESULT CAboutPanel::OnLanguageTapped(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // A stored value outside the three counts as English, so the first tap always shows the
    // next language rather than another English.
    const int current = GetLanguage();
    const int from = current >= 0 && current < kLanguageCount ? current : 0;
    LoadLanguage((from + 1) % kLanguageCount);
    SaveLanguageSetting();
    ShowLanguage();
    Invalidate();
    MessageBeep(MB_ICONHAND);
    return 0;
}
