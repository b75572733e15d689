#!/usr/bin/env python3
"""ZEFCHECK's --format=sarif output checked against the SARIF 2.1.0 schema.

Usage: validate_sarif.py ZEFCHECK SCHEMA

Checks a small script with an error, warnings (one of them an error through
-Werror=NAME), a note, a line that is not UTF-8 and a script that cannot be
opened, and a clean script; each log must satisfy the schema and say what
the gcc form says.
"""
import json
import os
import subprocess
import sys
import tempfile

import jsonschema


def sarif_of(zefcheck, args, folder):
    run = subprocess.run([zefcheck, "--format=sarif", *args], cwd=folder, capture_output=True)
    if run.stdout:
        raise AssertionError(f"output on standard output: {run.stdout!r}")
    return json.loads(run.stderr.decode("utf-8")), run.returncode


def main():
    zefcheck, schema_path = sys.argv[1:3]
    with open(schema_path, encoding="utf-8") as schema_file:
        validator = jsonschema.Draft4Validator(json.load(schema_file))
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "bad name.zef"), "wb") as script:
            script.write(b"EQU SPEED 5\n\tSETVAR(SPEEDD,5)\nWAIT 25\nL1:\nL1:\n"
                         b"PRINT \"caf\xe9\" WAIT 2\n")
        with open(os.path.join(folder, "clean.zef"), "wb") as script:
            script.write(b"EOF\n")

        log, status = sarif_of(zefcheck, ["-Werror=unused-label", "bad name.zef", "gone.zef"],
                               folder)
        validator.validate(log)
        assert status == 1, status
        run = log["runs"][0]
        rules = [rule["id"] for rule in run["tool"]["driver"]["rules"]]
        found = [(r["ruleId"], r["level"], r["locations"][0]["physicalLocation"].get("region", {})
                  .get("startLine")) for r in run["results"]]
        for result in run["results"]:
            assert rules[result["ruleIndex"]] == result["ruleId"], result
        expected = [("error", "error", 2), ("parentheses", "warning", 3),
                    ("error", "error", 5), ("unused-label", "error", 4), ("error", "error", None)]
        assert found[:3] == expected[:3] and found[-1] == expected[-1], found
        assert expected[3] in found and ("ignored-text", "warning", 6) in found, found
        duplicate = run["results"][2]
        assert duplicate["relatedLocations"][0]["physicalLocation"]["region"]["startLine"] == 4
        uris = {r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]
                for r in run["results"]}
        assert uris == {"bad%20name.zef", "gone.zef"}, uris
        region = run["results"][0]["locations"][0]["physicalLocation"]["region"]
        assert (region["startColumn"], region["endColumn"]) == (9, 15), region

        log, status = sarif_of(zefcheck, ["clean.zef"], folder)
        validator.validate(log)
        assert status == 0 and log["runs"][0]["results"] == [], log
    print("SARIF logs valid: 2 passed, 0 failed")


if __name__ == "__main__":
    main()
