// The browser login: the local login server, the user's browser and the
// hand-over back to the command line.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/browser.h"
#include "shared/errors/error.h"

namespace norvik::cli::auth {

// Opens the login page in a browser; platform::browser::Open in the program,
// an in-process client in tests.
using BrowserOpener =
    std::function<Result<std::unique_ptr<platform::browser::Browser>>(const std::string& url)>;

// The login driver: serves the login server on loopback, opens the browser
// at its /login page, waits (without a time limit) until /kthxbye has stored
// the tokens, then asks the user to press Enter. Fails, without waiting, when
// the server cannot listen (then no browser is opened and "Server failed: %s"
// goes to standard output) or when the browser cannot be started or exits
// with an error.
Status BrowserLogin(const BrowserOpener& open);

}  // namespace norvik::cli::auth
