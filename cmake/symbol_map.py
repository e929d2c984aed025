#!/usr/bin/env python3
"""Checks the version script against the public header: every call the header declares is
in exactly one version node, every name of the script is a call of the header, and the nodes
form one line, each inheriting the one before. With --library, also that the built library
exports each call under its node and nothing else.

With --debian-symbols, writes the Debian symbols file of the library: each call, and each
node's own symbol, with the release that brought its node (TARNIX_1.1: 1.1.0).

symbol_map.py HEADER MAP [--library FILE] [--stamp FILE] [--debian-symbols FILE]"""

import argparse
import re
import subprocess
import sys
from pathlib import Path


def without_comments(text: str) -> str:
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def header_calls(text: str) -> list:
    """The names of the calls declared TARNIX_API, in the header's order."""
    text = re.sub(r"^\s*#.*$", " ", without_comments(text), flags=re.M)
    return re.findall(r"\bTARNIX_API\b[^;(]*?\b(tarnix_\w+)\s*\(", text)


def map_nodes(text: str, problems: list) -> list:
    """The nodes of the script in order: (name, parent, [global names], [local patterns])."""
    nodes = []
    for name, body, parent in re.findall(r"([A-Za-z_][\w.]*)\s*\{(.*?)\}\s*([\w.]*)\s*;", without_comments(text), re.S):
        names, local, section = [], [], None
        for word in re.findall(r"[^\s;]+:|[^\s;]+", body):
            if word in ("global:", "local:"):
                section = word
            elif section == "global:":
                names.append(word)
            elif section == "local:":
                local.append(word)
            else:
                problems.append(f"{name}: {word} is neither under global: nor under local:")
        nodes.append((name, parent, names, local))
    return nodes


def check(header: str, script: str) -> tuple:
    problems: list = []
    calls = header_calls(header)
    nodes = map_nodes(script, problems)
    if not nodes:
        return ["the version script has no node"], {}, []
    node_of = {}
    for index, (name, parent, names, local) in enumerate(nodes):
        expected_parent = nodes[index - 1][0] if index else ""
        if parent != expected_parent:
            problems.append(f"{name} inherits {parent or 'nothing'}, not {expected_parent or 'nothing'}")
        if index == 0 and local != ["*"]:
            problems.append(f"{name} does not keep every other symbol local (local: *;)")
        for symbol in names:
            if any(c in symbol for c in "*?["):
                problems.append(f"{name}: {symbol}: a pattern, not a call by name")
            elif symbol in node_of:
                problems.append(f"{symbol} is in {node_of[symbol]} and in {name}")
            else:
                node_of[symbol] = name
    for call in calls:
        if call not in node_of:
            problems.append(f"{call} is declared in the header but in no version node: add it to the node of this release")
    for symbol in node_of:
        if symbol not in calls:
            problems.append(f"{symbol} is in {node_of[symbol]} but is no call of the header")
    return problems, node_of, [node[0] for node in nodes]


def check_library(library: str, node_of: dict, nodes: list) -> list:
    """What the built library exports, against the nodes."""
    listing = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True, check=True,
                             env={"LC_ALL": "C", "PATH": "/usr/bin:/bin"}).stdout
    problems, seen = [], set()
    for line in listing.splitlines():
        match = re.fullmatch(r"[0-9a-f]+ (\w) ([\w.]+)(?:@@?([\w.]+))?", line.strip())
        if match and match.group(1) == "A" and match.group(2) in nodes:
            continue  # a version node's own symbol
        if not match or match.group(3) is None:
            problems.append(f"exported without a version: {line}")
            continue
        symbol, node = match.group(2), match.group(3)
        if node_of.get(symbol) != node:
            problems.append(f"{symbol} is exported under {node}, the script puts it under {node_of.get(symbol)}")
        seen.add(symbol)
    for symbol in sorted(set(node_of) - seen):
        problems.append(f"{symbol} is not exported")
    return problems


def debian_symbols(node_of: dict, nodes: list) -> str:
    """The symbols file of libtarnix<major> for the calls and nodes."""
    major = nodes[0].split("_")[1].split(".")[0]
    release = {node: node.split("_")[1] + ".0" for node in nodes}
    lines = [f"libtarnix.so.{major} libtarnix{major} #MINVER#", "* Build-Depends-Package: libtarnix-dev"]
    lines += [f" {node}@{node} {release[node]}" for node in nodes]
    lines += [f" {symbol}@{node} {release[node]}" for symbol, node in sorted(node_of.items())]
    return "\n".join(lines) + "\n"


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("header")
    parser.add_argument("map")
    parser.add_argument("--library")
    parser.add_argument("--stamp")
    parser.add_argument("--debian-symbols")
    args = parser.parse_args()
    problems, node_of, nodes = check(Path(args.header).read_text(), Path(args.map).read_text())
    if not problems and args.library:
        problems = check_library(args.library, node_of, nodes)
    for problem in problems:
        print(f"{args.map}: {problem}", file=sys.stderr)
    if problems:
        return 1
    if args.debian_symbols:
        Path(args.debian_symbols).write_text(debian_symbols(node_of, nodes))
    if args.stamp:
        Path(args.stamp).write_text("checked\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
