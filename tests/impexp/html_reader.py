#!/usr/bin/env python3
"""Reads HTML pages written by the exporter with Python's own parser.

For each page named on the command line prints "F <path>", then one line
per finding, each value as JSON:
  E <message>            the page is not well nested, or holds a foreign tag
  T <tag> <attributes>   every start tag, with its attributes in order
  P <text>               the text of every block (p, h1-h3, blockquote, pre),
                         with <br /> as a line feed
"""
import json
import sys
from html.parser import HTMLParser

BLOCKS = {"p", "h1", "h2", "h3", "blockquote", "pre"}
KNOWN = BLOCKS | {"html", "head", "title", "style", "body", "div", "span", "sup", "sub"}


class Reader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.block = None
        self.out = []

    def handle_starttag(self, tag, attrs):
        self.out.append("T %s %s" % (tag, json.dumps(attrs)))
        if tag == "br":
            if self.block is not None:
                self.block.append("\n")
            return
        if tag not in KNOWN:
            self.out.append("E " + json.dumps("foreign tag " + tag))
        self.stack.append(tag)
        if tag in BLOCKS:
            self.block = []

    def handle_startendtag(self, tag, attrs):
        if tag != "br":
            self.out.append("E " + json.dumps("empty element " + tag))
        self.handle_starttag(tag, attrs)

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.out.append("E " + json.dumps("unexpected end of " + tag))
            return
        self.stack.pop()
        if tag in BLOCKS:
            self.out.append("P " + json.dumps("".join(self.block)))
            self.block = None

    def handle_data(self, data):
        if self.block is not None:
            self.block.append(data)


def read(path):
    print("F " + path)
    with open(path, "rb") as f:
        page = f.read().decode("utf-8")
    if "\r\n" not in page or "\n" in page.replace("\r\n", ""):
        print("E " + json.dumps("line ends are not CR LF"))
    reader = Reader()
    reader.feed(page.replace("\r\n", "\n"))
    reader.close()
    if reader.stack:
        reader.out.append("E " + json.dumps("left open: " + " ".join(reader.stack)))
    if reader.out:
        print("\n".join(reader.out))


for name in sys.argv[1:]:
    read(name)
