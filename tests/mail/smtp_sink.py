"""A local SMTP server for the mail tests: it listens on 127.0.0.1 at a free port, writes the
port to PORTFILE once it accepts connections, and saves every message it receives as N.eml
(the data as received) with N.rcpt (the envelope recipients, one a line) in OUTDIR.

Usage: python3 smtp_sink.py OUTDIR PORTFILE    (runs until terminated)
"""
import asyncio
import os
import signal
import sys

from aiosmtpd.smtp import SMTP


class Sink:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0

    def save(self, name, data):
        temp = os.path.join(self.outdir, name + ".part")
        with open(temp, "wb") as f:
            f.write(data)
        os.replace(temp, os.path.join(self.outdir, name))

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        self.save("%d.rcpt" % self.count, "".join(r + "\n" for r in envelope.rcpt_tos).encode())
        self.save("%d.eml" % self.count, envelope.original_content)
        return "250 Message accepted"


async def main(outdir, portfile):
    sink = Sink(outdir)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(sink, hostname="sink.test"), "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    with open(portfile + ".part", "w") as f:
        f.write(str(port))
    os.replace(portfile + ".part", portfile)
    stop = loop.create_future()
    loop.add_signal_handler(signal.SIGTERM, stop.set_result, None)
    await stop
    server.close()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], sys.argv[2]))
