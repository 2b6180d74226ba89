// What the command sender needs of the layers above the models: the two connections of a session
// (with the network route before them) and the picture path that follows the commands at once.
// The server link implements it.
#pragma once

#include "addressbook/AddressItem.h"
#include "platform/Geometry.h"
#include "wire/WireMessages.h"

#include <cstdint>

class CSessionLink {
public:
    CSessionLink() = default;
    virtual ~CSessionLink() = default;
    CSessionLink(const CSessionLink&) = delete;
    CSessionLink& operator=(const CSessionLink&) = delete;

    // Brings up the route when there is none, then starts both connection threads.
    virtual void Open(const CAddressItem& server) = 0;
    // Stops the threads (data first) and forgets the connections.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // A message of the codec, on its connection; nothing is sent while closed.
    virtual void SendData(const wire::Outgoing& message) = 0;
    virtual void SendControl(const wire::Outgoing& message) = 0;

    // The picture path: video display, download progress and frame router.
    virtual void ResetDisplay() = 0;
    virtual void ResetFrameRouter() = 0;
    virtual void SetStreamEnabled(bool on) = 0;
    virtual void SetSelectedCamera(int camera) = 0;
    virtual SIZE GetPictureSize() const = 0;
    virtual void SetArchiveMode(bool on) = 0;
    virtual void SetCurrentRequest(std::uint32_t request) = 0;
};
