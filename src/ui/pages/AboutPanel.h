// The language and about page: the program's name and version, the maker's web address as a
// link, and the language, which a tap on its name moves on to the next one.
#pragma once

#include "platform/Messages.h"
#include "ui/controls/SkinButton.h"
#include "ui/controls/SkinPanel.h"
#include "ui/pages/LinkPanel.h"

#include <array>
#include <memory>

class CAboutPanel : public CSkinPanel {
public:
    // The number the language name's tap arrives under (CSkinButton::Notice).
    enum Message : UINT {
        kLanguageTapped = WM_USER + 0x64,
    };
    // The labels, in the order they are made; the link comes between the first and the second.
    enum Child { kAboutText, kLanguageCaption, kLanguageName, kChildCount };

    explicit CAboutPanel(QWidget* parent);
    ~CAboutPanel() override;
    CAboutPanel(const CAboutPanel&) = delete;
    CAboutPanel& operator=(const CAboutPanel&) = delete;

    CSkinButton* GetChild(Child child) const;
    CLinkPanel* GetLink() const { return m_link.get(); }
    // The program's name, its version, an empty line and the closing line; not translated.
    static CString GetAboutText();

protected:
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(int width, int height) override;

private:
    LRESULT OnLanguageTapped(WPARAM wParam, LPARAM lParam);
    // The caption and the language's own name, in the current language.
    void ShowLanguage();

    static const CMessageEntry<CAboutPanel> kMessageMap[];

    // Made in this order, and deleted before the panel.
    std::unique_ptr<CSkinButton> m_aboutText;
    std::unique_ptr<CLinkPanel> m_link;
    std::unique_ptr<CSkinButton> m_languageCaption;
    std::unique_ptr<CSkinButton> m_languageName;
};
