#!/usr/bin/python3
"""SMTP peers for the mail tests, on 127.0.0.1.

  smtp_peer.py aiosmtpd PORT MAILDIR [--user U --password P] [--no-cram]
      aiosmtpd with the Mailbox handler into MAILDIR. With a user it offers
      AUTH (PLAIN and LOGIN from aiosmtpd, CRAM-MD5 from the handler below,
      unless --no-cram) without TLS, and takes mail only after it. The
      CRAM-MD5 challenge is the one of the RFC 2195 example, so a client
      given that example's user and password must answer its response.
      Each AUTH outcome is printed: "AUTH <mech> ok|bad <what was sent>"
      (for CRAM-MD5 the decoded response; PLAIN shows only the user).

  smtp_peer.py script PORT RULE...
      A scripted peer. RULE is "VERB=reply" (VERB: GREETING, EHLO, HELO,
      MAIL, RCPT, DATA, MESG for the end of the message text, RSET, QUIT,
      AUTH, or * for any other line); "|" separates lines of one reply;
      "SILENT" answers nothing; several rules of one verb are used in turn,
      the last one again and again. Unlisted verbs answer "250 OK"
      (GREETING "220 ready", DATA "354 go", QUIT "221 bye" and closes).
      Every line received is printed as "C: line", message text as well.
"""
import asyncio
import base64
import hashlib
import hmac
import sys

RFC2195_CHALLENGE = b"<1896.697170952@postoffice.reston.mci.net>"


def say(text):
    print(text, flush=True)


def run_aiosmtpd(port, maildir, user, password, cram):
    from aiosmtpd.handlers import Mailbox
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword, auth_mechanism

    class Handler(Mailbox):
        @auth_mechanism("CRAM-MD5")
        async def auth_CRAM_MD5(self, server, args):
            answer = await server.challenge_auth(RFC2195_CHALLENGE)
            if not isinstance(answer, bytes):
                return AuthResult(success=False)
            want = user.encode() + b" " + hmac.new(password.encode(), RFC2195_CHALLENGE,
                                                    hashlib.md5).hexdigest().encode()
            ok = hmac.compare_digest(answer, want)
            say("AUTH CRAM-MD5 %s %s" % ("ok" if ok else "bad", answer.decode("ascii", "replace")))
            return AuthResult(success=ok, handled=False)

    def authenticator(server, session, envelope, mechanism, data):
        if not isinstance(data, LoginPassword):
            return AuthResult(success=False, handled=False)
        ok = data.login == user.encode() and data.password == password.encode()
        say("AUTH %s %s %s" % (mechanism, "ok" if ok else "bad", data.login.decode("ascii", "replace")))
        return AuthResult(success=ok, handled=False)

    if not cram:
        del Handler.auth_CRAM_MD5
    handler = Handler(maildir)

    def factory():
        if user:
            return SMTP(handler, hostname="peer.test", authenticator=authenticator, auth_require_tls=False,
                        auth_required=True)
        return SMTP(handler, hostname="peer.test")

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", port))
    say("READY")
    try:
        loop.run_forever()
    finally:
        server.close()


def run_script(port, rules):
    table = {}
    for rule in rules:
        verb, _, reply = rule.partition("=")
        table.setdefault(verb.upper(), []).append(reply)
    defaults = {"GREETING": "220 ready", "DATA": "354 go", "QUIT": "221 bye"}

    def reply_for(verb):
        replies = table.get(verb)
        if not replies:
            replies = table.get("*") if verb not in defaults else None
        if not replies:
            return defaults.get(verb, "250 OK")
        return replies.pop(0) if len(replies) > 1 else replies[0]

    async def serve(reader, writer):
        async def send(verb):
            reply = reply_for(verb)
            if reply != "SILENT":
                for line in reply.split("|"):
                    writer.write(line.encode() + b"\r\n")
                await writer.drain()
            return reply

        await send("GREETING")
        in_data = False
        while True:
            line = await reader.readline()
            if not line:
                break
            text = line.rstrip(b"\r\n").decode("latin-1")
            say("C: " + text)
            if in_data:
                if text == ".":
                    in_data = False
                    await send("MESG")
                continue
            verb = text.split(" ")[0].split(":")[0].upper()
            reply = await send(verb)
            if verb == "DATA" and reply.startswith("354"):
                in_data = True
            if verb == "QUIT":
                break
        writer.close()

    async def main():
        server = await asyncio.start_server(serve, "127.0.0.1", port)
        say("READY")
        async with server:
            await server.serve_forever()

    asyncio.run(main())


def main():
    mode, port = sys.argv[1], int(sys.argv[2])
    if mode == "aiosmtpd":
        args = sys.argv[4:]
        user = password = ""
        if "--user" in args:
            user = args[args.index("--user") + 1]
        if "--password" in args:
            password = args[args.index("--password") + 1]
        run_aiosmtpd(port, sys.argv[3], user, password, "--no-cram" not in args)
    else:
        run_script(port, sys.argv[3:])


if __name__ == "__main__":
    main()
