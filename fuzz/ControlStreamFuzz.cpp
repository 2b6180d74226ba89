/*
 * Runs each input through a control connection, then stops the session it may have left.
 */
#include "StreamFuzz.h"
#include "app/ClientApp.h"
#include "link/ControlConnection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FeedStream<CControlConnection>(data, size, theApp.GetModels());
    theApp.m_commandSender.StopSession();
    return 0;
}
