#include "StreamFuzz.h"
#include "app/ClientApp.h"
#include "link/DataConnection.h"
#include "video/VideoDisplay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The video rectangle a handheld's main window gives the display: the pictures it asks
    // for, and so the largest it decodes.
    theApp.m_videoDisplay.SetHost(nullptr, RECT{0, 0, 640, 480}, CVideoDisplay::kUpright);
    FeedStream<CDataConnection>(data, size, theApp.GetModels(), theApp.GetPicturePath());
    theApp.m_commandSender.StopSession();  // resets every model the stream touched
    return 0;
}
