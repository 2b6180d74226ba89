#include "StreamFuzz.h"
#include "app/ClientApp.h"
#include "link/DataConnection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FeedStream<CDataConnection>(data, size, theApp.GetModels(), theApp.GetPicturePath());
    theApp.m_commandSender.StopSession();  // resets every model the stream touched
    return 0;
}
