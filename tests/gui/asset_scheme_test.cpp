// The asset scheme in a real web view, without the client around it: what a page and a top-level
// load get for known and unknown addresses, and that every request ends (a request left
// unfinished would hang its load). Needs a display (ctest runs it under xvfb-run).
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "gtk/core/gobject.hpp"
#include "gtk/web/asset_scheme.hpp"

namespace morvellan::platform {
namespace {

constexpr const char* host = "uygulama.invalid";
// No <meta charset>: the scheme's content type alone must make the page read as UTF-8.
const std::string page = "<!doctype html><title>Açıldı…</title><p>Sayfa</p>";

std::vector<std::uint8_t> brotli_compress(const std::string& data) {
  std::vector<std::uint8_t> output(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  std::size_t size = output.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                        reinterpret_cast<const std::uint8_t*>(data.data()), &size, output.data());
  output.resize(size);
  return output;
}

const std::vector<std::uint8_t> page_bytes = brotli_compress(page);
// Not a Brotli stream: the handler must still finish the request, with an error.
const std::vector<std::uint8_t> corrupt_bytes{0x11, 0x22, 0x33};
const Asset table[] = {
    {"/index.html", "text/html; charset=utf-8", page_bytes},
    {"/bozuk.html", "text/html; charset=utf-8", corrupt_bytes},
};

// Runs the main loop until `bitti` holds or 20 s have passed.
template <class F>
bool run_loop_until(F done) {
  const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(1000);
  }
  return true;
}

struct LoadState {
  bool done = false;
  bool failed = false;
  std::string error;
};

class AssetSchemeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    context_ = webkit_web_context_new_ephemeral();
    register_asset_scheme(context_, host, table);
  }

  void SetUp() override {
    window_ = gtk_offscreen_window_new();
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    g_signal_connect(view_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer v) {
                       if (event == WEBKIT_LOAD_FINISHED) static_cast<LoadState*>(v)->done = true;
                     }),
                     &load_);
    g_signal_connect(view_, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer v) {
                       auto* y = static_cast<LoadState*>(v);
                       y->failed = true;
                       y->error = error ? error->message : "";
                       return gboolean{TRUE};
                     }),
                     &load_);
  }

  void TearDown() override { gtk_widget_destroy(window_); }

  // Loads `adres` as the top-level page; the load must end one way or the other.
  void load(const std::string& url) {
    load_ = {};
    webkit_web_view_load_uri(view_, url.c_str());
    ASSERT_TRUE(run_loop_until([&] { return load_.done; })) << url << " yüklemesi bitmedi";
  }

  int main_resource_status() {
    WebKitWebResource* source = webkit_web_view_get_main_resource(view_);
    WebKitURIResponse* response = source ? webkit_web_resource_get_response(source) : nullptr;
    return response ? static_cast<int>(webkit_uri_response_get_status_code(response)) : -1;
  }

  // Awaits the page's `govde` (an async function body) and returns its result as text.
  std::optional<std::string> script(const std::string& body) {
    std::optional<std::string> result;
    bool done = false;
    struct State {
      std::optional<std::string>* result;
      bool* done;
    } state{&result, &done};
    webkit_web_view_call_async_javascript_function(
        view_, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* r, gpointer v) {
          auto* d = static_cast<State*>(v);
          GError* error = nullptr;
          auto value = GRef<JSCValue>::adopt(
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), r, &error));
          if (value) {
            GCharPtr text(jsc_value_to_string(value.get()));
            *d->result = text.get();
          } else {
            *d->result = std::string("hata: ") + (error ? error->message : "");
            if (error) g_error_free(error);
          }
          *d->done = true;
        },
        &state);
    if (!run_loop_until([&] { return done; })) return std::nullopt;
    return result;
  }

  static inline WebKitWebContext* context_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  LoadState load_;
};

// The bridge knows the program's own pages by the origin their documents read: the scheme and the
// local asset host, not an opaque "null".
TEST_F(AssetSchemeTest, PagesOriginIsTheSchemeAndTheLocalAssetHost) {
  load(local_page_url(host, "index.html"));
  EXPECT_EQ(script("return self.origin;"), std::string(asset_scheme) + "://" + host);
}

TEST_F(AssetSchemeTest, ServesPageDecodedWithItsType) {
  load(local_page_url(host, "index.html"));
  EXPECT_FALSE(load_.failed) << load_.error;
  EXPECT_EQ(main_resource_status(), 200);
  EXPECT_EQ(script("return document.title;"), "Açıldı…");

  EXPECT_EQ(script("return document.contentType + ' ' + document.characterSet;"), "text/html UTF-8");
}

struct NotFoundCase {
  const char* name;
  const char* url;
};

class AssetSchemeNotFoundTest : public AssetSchemeTest, public testing::WithParamInterface<NotFoundCase> {};

TEST_P(AssetSchemeNotFoundTest, LoadEndsWithAnEmpty404) {
  load(GetParam().url);
  EXPECT_FALSE(load_.failed) << load_.error;
  EXPECT_EQ(main_resource_status(), 404);
  auto body = script("return document.documentElement.textContent;");
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AssetSchemeNotFoundTest,
    testing::Values(NotFoundCase{"bilinmeyen_yol", "morvellan://uygulama.invalid/yok.html"},
                    NotFoundCase{"kok", "morvellan://uygulama.invalid/"},
                    NotFoundCase{"baska_host", "morvellan://baska.invalid/index.html"},
                    NotFoundCase{"port", "morvellan://uygulama.invalid:8443/index.html"},
                    NotFoundCase{"disk_yolu", "morvellan://uygulama.invalid/etc/passwd"},
                    NotFoundCase{"ust_klasor", "morvellan://uygulama.invalid/%2e%2e/%2e%2e/etc/passwd"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(AssetSchemeTest, UndecodableAssetFailsTheLoad) {
  load(local_page_url(host, "bozuk.html"));
  EXPECT_TRUE(load_.failed);
  EXPECT_NE(load_.error.find("Brotli"), std::string::npos) << load_.error;
}

}  // namespace
}  // namespace morvellan::platform

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
