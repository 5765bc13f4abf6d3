#!/bin/sh
# A scripted browser for the login tests, given as BROWSER:
#   BROWSER="sh fake_browser.sh PREFIX"   (norvik adds the URL to open)
# It notes the URL in PREFIX.log, follows the redirects from it as a browser
# does (GET on every hop, relative addresses resolved) and keeps the page it
# ends on in PREFIX.html; the final status and address go to PREFIX.log too.
set -u
prefix="$1"
url="$2"
printf 'open %s\n' "$url" >> "$prefix.log"
curl --silent --show-error --location --max-redirs 10 --noproxy '*' \
  --output "$prefix.html" --write-out '%{http_code} %{url_effective}\n' \
  "$url" >> "$prefix.log" 2>&1
# Written last: the test waits for it, as norvik does not wait for its browser.
: > "$prefix.done"
