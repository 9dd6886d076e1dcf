// The URL parser against the URL standard's results, and the verdict each URL gets from the
// content-host check and the download allow-list.
#include "downloads/engine.hpp"
#include "downloads/url.hpp"

#include <gtest/gtest.h>

namespace eluvora::downloads {
namespace {

// Parses each input with no base, so relative text such as "not a url" has nothing to resolve
// against and fails. Successful rows compare the serialised form, not single fields, so one row
// can cover several steps: the first lower-cases the host, drops 443 as the default port for https
// and resolves the dot segments.
TEST(UrlParser, SerialisesAsTheStandardDoes) {
    struct Case {
        std::string input;
        std::string href;  // "" for a failure
    };
    // In the number rows, 0x7f.1 gives 127 as the first byte and lets the last part fill the other
    // three, and 2130706433 is 127 * 16777216 + 1, so both become 127.0.0.1. Port 65536 is one
    // above the largest. The IPv6 row with two equal runs of zeros keeps the first one compressed.
    // The literal with \xBC is split because the c of "cher" is a hex digit and would otherwise be
    // read as part of the escape.
    const std::vector<Case> cases = {
        {"https://Example.ORG:443/a/./b/../c", "https://example.org/a/c"},
        {"https://example.org", "https://example.org/"},
        {"https://example.org/x?", "https://example.org/x?"},
        {"https://example.org/x#", "https://example.org/x#"},
        {"HTTPS://example.org/%7Efoo bar", "https://example.org/%7Efoo%20bar"},
        {"https://example.org/a/%2e%2E/b", "https://example.org/b"},
        {"https://example.org/q?a b'", "https://example.org/q?a%20b%27"},
        {"https://u:p@example.org:8443/", "https://u:p@example.org:8443/"},
        {"  https://example.org/x  ", "https://example.org/x"},
        {"https://exa\tmple.org/x", "https://example.org/x"},
        {"https:\\\\example.org\\a\\b", "https://example.org/a/b"},
        {"https:example.org/x", "https://example.org/x"},
        {"https:////example.org/x", "https://example.org/x"},
        {"https://0x7f.1/", "https://127.0.0.1/"},
        {"https://2130706433/", "https://127.0.0.1/"},
        {"https://[0:0:0:0:0:0:0:1]:8080/", "https://[::1]:8080/"},
        {"https://[2001:db8::1:0:0:1]/", "https://[2001:db8::1:0:0:1]/"},
        {"https://b\xC3\xBC" "cher.example/", "https://xn--bcher-kva.example/"},
        {"https://EXAMPLE%2Eorg/", "https://example.org/"},
        {"https://example.org:65536/", ""},
        {"https://exa mple.org/", ""},
        {"https://256.0.0.1/", ""},
        {"https://1.2.3.4.5/", ""},
        {"https://[::1/", ""},
        {"https:///", ""},
        {"https://@example.org/", "https://example.org/"},
        {"https://user@/", ""},
        {"not a url", ""},
        {"", ""},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
    };
    for (const Case& c : cases) {
        auto url = parse_url(c.input);
        if (c.href.empty()) {
            EXPECT_FALSE(url.has_value()) << c.input << " → " << (url ? url->serialize() : "");
        } else {
            // ASSERT rather than EXPECT, because the next line dereferences the optional.
            ASSERT_TRUE(url.has_value()) << c.input;
            EXPECT_EQ(url->serialize(), c.href) << c.input;
        }
    }
}

TEST(UrlParser, ResolvesReferencesAgainstABase) {
    // The base has a path, a query and a fragment, so each row shows which parts a reference
    // keeps.
    auto base = parse_url("https://pub.test/a/b/c?q#f");
    ASSERT_TRUE(base);
    struct Case {
        std::string reference;
        std::string href;
    };
    // "d" replaces only the last segment, c, while "../d" also removes b. "?z" keeps the path,
    // "#g" keeps path and query, and the empty reference keeps both but loses the fragment. Two
    // backslashes count as "//", so that row changes host. "https:d" has the base's scheme and no
    // slashes, so it resolves as a relative path.
    const std::vector<Case> cases = {
        {"d", "https://pub.test/a/b/d"},          {"../d", "https://pub.test/a/d"},
        {"/d", "https://pub.test/d"},             {"//other.test/e", "https://other.test/e"},
        {"?z", "https://pub.test/a/b/c?z"},       {"#g", "https://pub.test/a/b/c?q#g"},
        {"", "https://pub.test/a/b/c?q"},         {"http://pub.test/x", "http://pub.test/x"},
        {"\\\\evil.test/x", "https://evil.test/x"}, {"https:d", "https://pub.test/a/b/d"},
    };
    for (const Case& c : cases) {
        // The base is passed as a pointer to the value inside the optional, which the ASSERT above
        // has shown to be present.
        auto url = parse_url(c.reference, &*base);
        ASSERT_TRUE(url.has_value()) << c.reference;
        EXPECT_EQ(url->serialize(), c.href) << c.reference;
    }
}

// Gives each source its own host names, so a verdict in the tables can be traced to one rule. The
// hosting entries are whole origins, the resource base is JSON text, and the publisher hosts are
// bare names.
DownloadSettings verdict_settings() {
    DownloadSettings settings;
    settings.hosting = {"https://content.test", "https://fallback.test"};
    settings.resource_base_text = R"({"baseUrl":"https://resources.test/app/"})";
    settings.publisher_hosts = {"pub.test", "www.pub.test"};
    return settings;
}

// The verdict of the content-host check and of the allow-list for each URL.
TEST(UrlVerdicts, Table) {
    const DownloadEngine engine(verdict_settings());
    enum Verdict { Refused, Allowed, Trusted };  // Trusted URLs are allowed too
    struct Case {
        std::string url;
        Verdict verdict;
    };
    const std::vector<Case> cases = {
        {"https://content.test/catalog.json", Trusted},
        {"https://content.test:443/x", Trusted},
        {"https://CONTENT.Test/x", Trusted},
        {"https://fallback.test/deep/path", Trusted},
        {"https://content%2Etest/x", Trusted},  // the same host once percent-decoded
        // An empty query or fragment is still a query or fragment.
        {"https://content.test/x#", Refused},
        {"https://content.test/x?", Refused},
        {"https://content.test/x?y=1", Refused},
        {"https://content.test/x#top", Refused},
        {"https://content.test:8443/x", Refused},
        {"https://user@content.test/x", Refused},
        {"https://:pw@content.test/x", Refused},
        {"https://@content.test/x", Refused},
        {"http://content.test/x", Refused},
        // Forms the URL standard repairs before reading them.
        {" https://content.test/x", Refused},
        {"https://content.test/x ", Refused},
        {"https:\\\\content.test/x", Refused},
        {"https://content.test\\x", Refused},
        {"https:content.test/x", Refused},
        {"https:///content.test/x", Refused},
        {"https://con\ntent.test/x", Refused},
        // The resource base: same origin, under its path, no query or fragment.
        {"https://resources.test/app/bibles/kjv.json.zip", Allowed},
        {"https://resources.test/app/", Allowed},
        {"https://resources.test/application", Refused},
        {"https://resources.test/other/x", Refused},
        {"https://resources.test/app/x?y", Refused},
        {"https://resources.test:444/app/x", Refused},
        // Publisher hosts: any port, path, query or fragment.
        {"https://pub.test/bibles/x.zip", Allowed},
        {"https://www.pub.test:8443/x?y=1#z", Allowed},
        {"https://PUB.test./x", Refused},  // a trailing dot is another name
        {"https://sub.pub.test/x", Refused},
        {"https://pub.test.evil.test/x", Refused},
        {"https://user@pub.test/x", Refused},
        {"http://pub.test/x", Refused},
        {"ftp://pub.test/x", Refused},
        // IP addresses never match, however they are written.
        {"https://127.0.0.1/x", Refused},
        {"https://0x7f000001/x", Refused},
        {"https://[::1]/x", Refused},
        {"https://other.test/catalog.json", Refused},
    };
    const ContentHosting& hosting = engine.settings().hosting;
    for (const Case& c : cases) {
        auto url = parse_url(c.url);
        // Refused rows must parse as well, so that the refusal comes from the checks and not from
        // the parser.
        ASSERT_TRUE(url.has_value()) << c.url;
        // Comparing with Trusted also proves that Allowed rows, the resource base and publisher
        // hosts, do not pass as content hosts.
        EXPECT_EQ(is_trusted_content_url(*url, hosting), c.verdict == Trusted) << c.url;
        EXPECT_EQ(engine.is_allowed_publisher_url(*url), c.verdict != Refused) << c.url;
    }
}

TEST(UrlVerdicts, AnIpAddressInTheSettingsMatchesNothing) {
    // The resource base stays as it was; only the two host lists are replaced, before the engine
    // is built from them.
    DownloadSettings settings = verdict_settings();
    settings.hosting = {"https://127.0.0.1", "https://[::1]"};
    settings.publisher_hosts = {"127.0.0.1"};
    const DownloadEngine engine(settings);
    // Both addresses are listed as hosting origins and the first as a publisher host too, so a
    // plain comparison of names would accept them.
    for (const char* text : {"https://127.0.0.1/catalog.json", "https://[::1]/x"}) {
        auto url = parse_url(text);
        ASSERT_TRUE(url);
        EXPECT_FALSE(is_trusted_content_url(*url, settings.hosting)) << text;
        EXPECT_FALSE(engine.is_allowed_publisher_url(*url)) << text;
    }
}

TEST(RequestPlan, ClientsAndTimeOuts) {
    const DownloadEngine engine(verdict_settings());
    using std::chrono::milliseconds;
    struct Case {
        std::string url;
        std::uint64_t max_bytes;
        bool catalog;
        milliseconds connect, request;
    };
    // The first two rows sit on either side of the size limit: 200000 bytes gets 30 seconds for
    // the request, 200001 gets 180. Catalog rows keep their short time-outs whatever the size,
    // even at 200000000 bytes. The last row has the content host and the right file name, but
    // under /app/, so it is planned as an ordinary download.
    const std::vector<Case> cases = {
        {"https://pub.test/x", 200000, false, milliseconds(15000), milliseconds(30000)},
        {"https://pub.test/x", 200001, false, milliseconds(15000), milliseconds(180000)},
        {"https://content.test/catalog.json", 200000000, true, milliseconds(4000), milliseconds(8000)},
        {"https://fallback.test/catalog.json", 1, true, milliseconds(4000), milliseconds(8000)},
        {"https://content.test/app/catalog.json", 2000000, false, milliseconds(15000), milliseconds(180000)},
    };
    for (const Case& c : cases) {
        // The parse result is dereferenced unchecked, so every URL added to this table must be
        // valid.
        auto plan = engine.plan_request(*parse_url(c.url), c.max_bytes);
        EXPECT_EQ(plan.catalog_client, c.catalog) << c.url;
        EXPECT_EQ(plan.connect_timeout, c.connect) << c.url;
        EXPECT_EQ(plan.request_timeout, c.request) << c.url;
    }
}

TEST(PublisherStatusError, Sentences) {
    auto url = parse_url("https://pub.test/missing.zip");
    // The status picks the wording: 404 is reported as a client error, the 5xx codes below as
    // server errors.
    EXPECT_EQ(publisher_status_error(404, "Not Found", *url),
              "The publisher download is unavailable: HTTP status client error (404 Not Found) for url "
              "(https://pub.test/missing.zip)");
    // With an empty reason, the standard phrase for the code is filled in.
    EXPECT_EQ(publisher_status_error(503, "", *url),
              "The publisher download is unavailable: HTTP status server error (503 Service Unavailable) for url "
              "(https://pub.test/missing.zip)");
    // A reason sent by the server is kept, even where it differs from the standard phrase for 500.
    EXPECT_EQ(publisher_status_error(500, "Down For Repairs", *url),
              "The publisher download is unavailable: HTTP status server error (500 Down For Repairs) for url "
              "(https://pub.test/missing.zip)");
}

}  // namespace
}  // namespace eluvora::downloads
