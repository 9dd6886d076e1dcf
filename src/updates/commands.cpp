/*
 * Joins the release check, the installer download and the opening step into commands that reply
 * with JSON text or a status. A download runs the check again, finds the requested asset by name
 * and records the stored file in PreparedUpdate. Opening reads that record, so a download must
 * have succeeded earlier in the same run. Outside dependencies come through UpdateEnvironment.
 */
#include "updates/commands.hpp"

#include "build_settings.hpp"
#include "host/opener.hpp"
#include "support/fatal.hpp"
#include "support/json.hpp"

#include <algorithm>

namespace eluvora::updates {

UpdateEnvironment UpdateEnvironment::program() {
    UpdateEnvironment env;
    env.service = UpdateServiceSettings::program();
    auto running = parse_semantic_version(build_settings::VERSION);
    // A malformed build version stops the program here, because every later comparison needs a
    // parsed running version.
    if (!running) fail_fast("the build's version is not a semantic version");
    env.running = *running;
    env.folder = updates_folder;
    env.opener = {host::open_path, host::reveal_item_in_dir};
    return env;
}

Result<ReleaseCheck> check_for_update(const UpdateEnvironment& env) {
    // Linux installations carry no package identity, so the check always asks the service.
    return fetch_available_release(env.service, env.running);
}

Result<std::string> check_app_update(const UpdateEnvironment& env) {
    ReleaseCheck check = TRY(check_for_update(env));
    json::Writer w;
    w.begin_object().key("status");
    switch (check.status) {
        case ReleaseCheck::Status::Current: w.string("current"); break;
        case ReleaseCheck::Status::NoPackage: w.string("noPackage"); break;
        case ReleaseCheck::Status::Available: {
            w.string("available").key("release").begin_object();
            // The release can be dereferenced here because parse_release_manifest sets it together
            // with the Available status.
            w.key("version").string(check.release->version.text()).key("assets").begin_array();
            for (const Asset& asset : check.release->assets)
                w.begin_object().key("name").string(asset.name).key("bytes").number(asset.bytes).key("sha256")
                    .string(asset.sha256).end_object();
            w.end_array().end_object();
            break;
        }
    }
    w.end_object();
    return w.take();
}

Status download_app_update(const UpdateEnvironment& env, PreparedUpdate& prepared, const std::string& name,
                           host::Channel* progress) {
    // Never trusts an earlier check: channel, manifest and installer choice are fetched anew.
    ReleaseCheck check = TRY(check_for_update(env));
    // NoPackage and Current also end here: the caller asked for an installer by name, and there is
    // none to give.
    if (check.status != ReleaseCheck::Status::Available) return fail(CHANGED_SENTENCE);
    const AvailableRelease& release = *check.release;
    auto asset = std::find_if(release.assets.begin(), release.assets.end(), [&](const Asset& a) { return a.name == name; });
    // The name contains the version, so a request made for 1.2.0 finds nothing once 1.3.0 is
    // published.
    if (asset == release.assets.end()) return fail(CHANGED_SENTENCE);
    const std::string folder = TRY(env.folder());
    const std::string path = TRY(download_update_asset(env.service, folder, release.release_url, *asset, progress));
    // Reached only after a successful download; any earlier return leaves the previous record as
    // it was.
    prepared.set({asset->name, path, asset->bytes, asset->sha256});
    return ok();
}

Result<std::string> open_app_update(const UpdateEnvironment& env, const PreparedUpdate& prepared,
                                    const std::string& name) {
    auto installer = prepared.get();
    if (!installer || installer->name != name) return fail(DOWNLOAD_FIRST_SENTENCE);
    // The file may have changed on disk since the download, so size and digest are compared again
    // with the recorded values.
    const std::string path = TRY(verify_prepared_update(installer->path, installer->bytes, installer->sha256));
    return open_verified_installer(path, env.opener);
}

}  // namespace eluvora::updates
