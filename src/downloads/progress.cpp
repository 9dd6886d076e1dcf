// Writing and sending download progress messages.
#include "downloads/progress.hpp"

#include "support/json.hpp"

namespace eluvora::downloads {

// Turns a progress record into JSON text and hands that text to a channel as one message.
std::string serialize(const DownloadProgress& progress) {
    // Indexed by the numeric value of DownloadPhase, so the names must stay in the order of its
    // enumerators; a new phase needs its name here.
    static constexpr const char* phases[] = {"downloading", "validating", "installing"};
    json::Writer w;
    w.begin_object();
    w.key("phase").string(phases[static_cast<int>(progress.phase)]);
    w.key("received").number(progress.received);
    w.key("total");
    if (progress.total) {
        w.number(*progress.total);
    } else {
        w.null();
    }
    w.end_object();
    return w.take();
}

void send_download_progress(host::Channel& channel, const DownloadProgress& progress) {
    channel.send(serialize(progress));
}

}  // namespace eluvora::downloads
