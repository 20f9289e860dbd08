"""A scripted SNPP server on 127.0.0.1:PORT for the paging tests' error
replies. Rules "VERB=reply" answer that command (the first time; "VERB*=reply"
every time); other commands get 250, DATA 354 and its text 250, QUIT 221.
Every line received is printed as "LINE <text>", every client as "CLIENT"."""
import asyncio
import sys

port = int(sys.argv[1])
rules = {}
for rule in sys.argv[2:]:
    verb, reply = rule.split("=", 1)
    always = verb.endswith("*")
    rules.setdefault(verb.rstrip("*").upper(), []).append((reply, always))


def answer(verb):
    queue = rules.get(verb)
    if queue:
        reply, always = queue[0]
        if not always:
            queue.pop(0)
        return reply
    return {"DATA": "354 Begin input", "QUIT": "221 Goodbye"}.get(verb, "250 OK")


async def serve(reader, writer):
    print("CLIENT", flush=True)
    writer.write(b"220 scripted SNPP ready\r\n")
    in_data = False
    while True:
        raw = await reader.readline()
        if not raw:
            break
        line = raw.decode("latin-1").rstrip("\r\n")
        print("LINE " + line, flush=True)
        if in_data:
            if line == ".":
                in_data = False
                writer.write(b"250 Message OK\r\n")
            continue
        verb = line.split(" ", 1)[0].upper()
        reply = answer(verb)
        for part in reply.split("|"):
            writer.write((part + "\r\n").encode("latin-1"))
        await writer.drain()
        if verb == "DATA" and reply.startswith("354"):
            in_data = True
        if verb == "QUIT":
            break
    writer.close()


async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", port)
    print("READY", flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
