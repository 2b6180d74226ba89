// The session's state (idle, connecting, connected), its first error, the server, the stream
// settings in force and the traffic behind the frame and byte rates.
#pragma once

#include "addressbook/AddressItem.h"
#include "core/ModelBase.h"
#include "platform/Sync.h"

#include <cstdint>
#include <utility>

class CSessionState : public CModelBase {
public:
    static constexpr int kIdle = 1;
    static constexpr int kConnecting = 2;
    static constexpr int kConnected = 3;
    static constexpr int kNoError = -1;
    static constexpr std::uint32_t kRateWindowMs = 2000;

    // Posted to both targets on every change of state: wParam the new state (kIdle, kConnecting,
    // kConnected) with lParam 0, or kBroken with the session's first error code in lParam.
    // Never merged: the window acts on each step (a beep, the video sizes, the broken box).
    struct Notice {
        static constexpr PostMerge kMerge = PostMerge::kNever;
        static constexpr int kBroken = 0;

        int state = kBroken;
        int error = 0;

        // Any value that is not a state reports a break.
        bool IsBroken() const {
            return state != kIdle && state != kConnecting && state != kConnected;
        }
        static Notice Unpack(WPARAM wParam, LPARAM lParam) {
            return {static_cast<int>(wParam), static_cast<int>(lParam)};
        }
        std::pair<WPARAM, LPARAM> Pack() const {
            return {static_cast<WPARAM>(state), static_cast<LPARAM>(error)};
        }
    };

    CSessionState();

    void BeginConnecting();
    void SetLoggedIn(int connection);  // 0 data, 1 control
    void ReportError(int code);
    void EndSession();
    int GetState() const;
    bool IsConnected() const;
    int GetError() const;

    void SetStreamEnabled(bool on);
    bool IsStreamEnabled() const;
    void SetQualityLevel(int level);
    int GetQualityLevel() const;
    void SetMaxFpsLevel(int level);
    int GetMaxFpsLevel() const;
    static int GetMaxFpsRateCode(int level);
    CString GetMaxFpsText() const;
    // The text of a max fps level, as the status page shows it.
    static CString MaxFpsTextOf(int level);

    void SetServerName(const CString& name);
    CString GetServerName() const;
    void SetServer(const CAddressItem& server);
    CAddressItem GetServer() const;

    void AddBytesIn(std::uint32_t n);
    void AddBytesOut(std::uint32_t n);
    void CountFrame();
    std::uint32_t GetBytesIn() const;
    std::uint32_t GetBytesOut() const;
    void ClearTraffic();
    std::uint32_t GetFrameRate();
    std::uint32_t GetByteRate();

    void SetFirstTarget(HWND window, UINT message);
    void SetSecondTarget(HWND window, UINT message);

private:
    void ResetFields();
    void Notify(const Notice& notice) const;

    int m_error = kNoError;
    int m_loggedIn[2] = {0, 0};
    NotifyTarget m_firstTarget;
    NotifyTarget m_secondTarget;
    int m_state = kIdle;
    bool m_streamEnabled = false;
    int m_qualityLevel = 0;
    int m_maxFpsLevel = 0;
    CString m_serverName;
    CAddressItem m_server;
    std::uint32_t m_bytesIn = 0;
    std::uint32_t m_bytesOut = 0;
    std::uint32_t m_byteWindowStart = 0;
    std::uint32_t m_windowBytes = 0;
    std::uint32_t m_frameWindowStart = 0;
    std::uint32_t m_windowFrames = 0;
};
