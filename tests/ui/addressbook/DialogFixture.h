// What the address book dialog tests share: a fresh registry and feedback sink, a handheld
// screen, and a book of three tagged items.
#pragma once

#include "app/ClientApp.h"
#include "platform/Screen.h"
#include "res/DialogTemplates.h"
#include "support/DialogDriver.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"
#include "support/TempConfig.h"
#include "widgets/ComboBox.h"
#include "widgets/Edit.h"
#include "widgets/ListCtrl.h"

#include <gtest/gtest.h>
#include <QTest>
#include <ostream>
#include <string>
#include <vector>

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages.
// The fields are printed as title, address, port, login, password, which is not the order of the
// constructor's arguments.
inline void PrintTo(const CAddressItem& item, std::ostream* out) {
    *out << '{';
    for (const CString* text :
         {&item.m_title, &item.m_address, &item.m_port, &item.m_login, &item.m_password}) {
        *out << " \"" << text->toStdString() << '"';
    }
    *out << " }";
}

inline void PrintTo(const RECT& rect, std::ostream* out) {
    *out << '(' << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom
         << ')';
}

// Derives each text from the tag so that a mixed-up field shows at once: "A" gives title A, login
// A-login, password A-password, address A.example and port 9000.
inline CAddressItem Tagged(const char* tag, const char* port = "9000") {
    const QString t = QString::fromLatin1(tag);
    return CAddressItem(t, t + QStringLiteral("-login"), t + QStringLiteral("-password"),
                        t + QStringLiteral(".example"), QString::fromLatin1(port));
}

class AddressDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        OverrideScreenSize(240, 320);
        SetBook({Tagged("A"), Tagged("B"), Tagged("C")});
    }
    // Screen size and book are global and would leak into the next test, so both are set again
    // here.
    void TearDown() override {
        OverrideScreenSize(0, 0);
        theApp.m_addressBook.RemoveAll();
        theApp.m_addressBook.AddDemoItems();
    }

    static void SetBook(const std::vector<CAddressItem>& items) {
        theApp.m_addressBook.RemoveAll();
        for (const CAddressItem& item : items) {
            // Index -1 appends, so the book keeps the order of the given items.
            theApp.m_addressBook.SetAt(item, -1);
        }
    }
    static std::vector<CAddressItem> Book() {
        std::vector<CAddressItem> items;
        for (int n = 0; n < theApp.m_addressBook.GetCount(); ++n) {
            items.push_back(theApp.m_addressBook.GetAt(n));
        }
        return items;
    }
    static std::vector<CString> Rows(const CListCtrl& list) {
        std::vector<CString> rows;
        for (int n = 0; n < list.GetItemCount(); ++n) {
            rows.push_back(list.GetItemText(n, 0));
        }
        return rows;
    }
    static std::vector<CString> Titles(std::initializer_list<const char*> titles) {
        std::vector<CString> out;
        for (const char* title : titles) {
            out.push_back(QString::fromLatin1(title));
        }
        return out;
    }
    std::vector<CString> BoxTexts() {
        std::vector<CString> texts;
        for (const RecordedBox& box : m_feedback->Boxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }
    // The assertion returns from this helper only. A caller goes on after a missing button, with
    // the failure recorded.
    static void Click(CDialog& dialog, int id) {
        ASSERT_NE(dialog.GetDlgItemAs<CButton>(id), nullptr) << id;
        dialog.GetDlgItemAs<CButton>(id)->click();
    }
    // Replaces the text by key events, so the edit's character filter and length limit apply as
    // they do for a user. An empty text just clears the field.
    static void Type(CDialog& dialog, int id, const QString& text) {
        auto* edit = dialog.GetDlgItemAs<CEdit>(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static RECT GeometryOf(CDlgControl* control) {
        const QRect g = control->GetWidget()->geometry();
        // QRect::right() is the last pixel inside, while RECT holds the edge after it. A control
        // at 5 with width 290 has right() 294 and gives 295.
        return RECT{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    }
    static RECT TemplateRect(const CDialog& dialog, int templateId, int id) {
        // Both lookups are dereferenced unchecked, so the template must exist and contain the id.
        // The rectangle starts in dialog units and MapDialogRect turns it into pixels in place.
        const DialogUnitRect& units = FindDialogItem(*FindDialogTemplate(templateId), id)->rect;
        RECT rect{units.x, units.y, units.x + units.cx, units.y + units.cy};
        dialog.MapDialogRect(rect);
        return rect;
    }
    // Resizes a shown dialog and waits for its size handling: a turn to another orientation
    // gives the frame the size of that orientation's template.
    static bool ResizeTo(CDialog& dialog, int width, int height) {
        dialog.resize(width, height);
        return PumpUntil([&] {
            return dialog.size() == QSize(width, height) ||
                   dialog.size() == dialog.TemplateFrameSize(dialog.GetLayoutTemplateId());
        });
    }

    // Members are built before SetUp and destroyed after TearDown, so the temporary configuration
    // and the feedback sink are in place during both.
    CTempConfig m_config;
    CScopedFeedback m_feedback;
};
