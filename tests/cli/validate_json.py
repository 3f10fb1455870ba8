#!/usr/bin/env python3
"""Checks vesker-cli output against docs/json.schema.json.

validate_json.py SCHEMA KIND FILE [--jsonl]
KIND names a definition of the schema (drives, partitions, volume, sweep, recover, recover_dry_run,
find). With --jsonl the file holds JSON lines: they are put back together into the document
(the first line's keys, its "jsonl" key naming the list of the other lines) and checked as one.
Prints the document put back together on stdout; exits 1 with the error on stderr when invalid.
"""
import json
import sys

import jsonschema


def main():
    schema_path, kind, path = sys.argv[1:4]
    lines = "--jsonl" in sys.argv[4:]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if lines:
        rows = [json.loads(line) for line in text.splitlines()]
        if not rows or "jsonl" not in rows[0]:
            print("the first line does not name its list with \"jsonl\"", file=sys.stderr)
            return 1
        doc = dict(rows[0])
        key = doc.pop("jsonl")
        doc[key] = rows[1:]
    else:
        doc = json.loads(text)
    wrapper = {"$schema": schema["$schema"], "definitions": schema["definitions"],
               "$ref": "#/definitions/" + kind}
    validator = jsonschema.Draft7Validator(wrapper)
    errors = sorted(validator.iter_errors(doc), key=lambda e: list(e.path))
    if errors:
        for e in errors[:5]:
            print("%s: %s" % ("/".join(str(p) for p in e.path), e.message), file=sys.stderr)
        return 1
    json.dump(doc, sys.stdout, sort_keys=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
