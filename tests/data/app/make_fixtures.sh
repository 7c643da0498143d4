#!/usr/bin/env bash
# Recreates the response-file fixtures of the app and cli tests.
set -euo pipefail
cd "$(dirname "$0")"
printf '/help:i\n' > help_i.rsp
printf '\xEF\xBB\xBF/help:help' > bom_help.rsp
/usr/bin/python3 -c 'import sys; sys.stdout.buffer.write("\ufeff/help:help".encode("utf-16-le"))' > utf16_help.rsp
printf '/k\r\n/help:"t"\r\n' > crlf_quoted.rsp
