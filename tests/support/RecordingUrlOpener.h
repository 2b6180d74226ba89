// An opener that records the web addresses the program would open in the browser, installed
// for the life of the object.
#pragma once

#include "platform/Shell.h"

#include <QStringList>

class CRecordingUrlOpener : public IUrlOpener {
public:
    CRecordingUrlOpener() : m_previous(SetUrlOpener(this)) {}
    ~CRecordingUrlOpener() override { SetUrlOpener(m_previous); }
    CRecordingUrlOpener(const CRecordingUrlOpener&) = delete;
    CRecordingUrlOpener& operator=(const CRecordingUrlOpener&) = delete;

    bool OpenUrl(const CString& url) override {
        m_opened << url;
        return true;
    }
    const QStringList& Opened() const { return m_opened; }
    void Clear() { m_opened.clear(); }

private:
    QStringList m_opened;
    IUrlOpener* m_previous;
};
