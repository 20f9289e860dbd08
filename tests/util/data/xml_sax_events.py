"""Event traces of Python's xml.sax for the XML parser's agreement test.

Reads documents from the file named on the command line, one per line in
hex, and prints for each its events followed by "END":
  S name attr=hex attr=hex ...   start of an element
  E name                         end of an element
  C hex                          text, adjacent pieces joined
Text and values are in Mac Roman, 0xA5 for characters it lacks; a document
Python refuses prints "ERROR message".
"""
import sys
import xml.sax


def mac_roman(text):
    out = bytearray()
    for ch in text:
        try:
            out += ch.encode("mac_roman")
        except UnicodeEncodeError:
            out.append(0xA5)
    return out.hex()


class Trace(xml.sax.ContentHandler):
    def __init__(self):
        super().__init__()
        self.lines = []
        self.text = []

    def flush(self):
        if self.text:
            self.lines.append("C " + mac_roman("".join(self.text)))
            self.text = []

    def startElement(self, name, attrs):
        self.flush()
        parts = ["S", name] + [k + "=" + mac_roman(v) for k, v in attrs.items()]
        self.lines.append(" ".join(parts))

    def endElement(self, name):
        self.flush()
        self.lines.append("E " + name)

    def characters(self, content):
        self.text.append(content)


def main():
    with open(sys.argv[1]) as f:
        docs = [bytes.fromhex(line.strip()) for line in f if line.strip()]
    out = []
    for doc in docs:
        trace = Trace()
        try:
            xml.sax.parseString(doc, trace)
            trace.flush()
            out.extend(trace.lines)
        except xml.sax.SAXException as e:
            out.append("ERROR " + str(e))
        out.append("END")
    sys.stdout.write("\n".join(out) + "\n")


main()
