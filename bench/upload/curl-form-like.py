#!/usr/bin/env python3
"""Writes a curl config that posts the same multipart form as a request `sendora serve` stored.

    curl-form-like.py FIELDS_JSON FILES_DIR > curl.cfg

Every text part becomes a `form-string` with its name and value, in the same order; every
file part a `form` that reads the file of the same name from FILES_DIR, with the same
content type. curl then sends what sendora sent, so the two are timed on the same work.
"""
import json
import os
import sys


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as source:
        parts = json.load(source)
    for part in parts:
        if "file" in part:
            path = os.path.join(sys.argv[2], part["fileName"])
            content_type = part["contentType"].split(";")[0]
            print("form = " + quoted(f"{part['name']}=@{path};type={content_type}"))
        else:
            print("form-string = " + quoted(f"{part['name']}={part['value']}"))


if __name__ == "__main__":
    main()
