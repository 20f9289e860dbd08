<header>
type = "tcp-script"
package = "com.quillbay"
probe_name = "tcp.lpr"
human_name = "Printer (LPR)"
version = "1.1"
address_type = "IP"
port_number = "515"
</header>

<description>
Asks the line printer daemon for the short state of "Queue" (RFC 1179) and checks that it answers.
</description>

<parameters>
"Queue" = "lp"
</parameters>

<script>
-- Send queue state (short), then read the answer.
CONN #20 (seconds to connect)
WAIT #30 @NOANSWER
DISC @CLOSED
SEND "\x03${Queue}\n"
MTCH m"." else goto @NOANSWER
STOR "Queue State" "${_LINE:120}"
DONE OKAY
@NOANSWER
DONE DOWN "No answer within ${_IDLETIMEOUT} seconds."
@CLOSED
DONE DOWN "The server closed the connection before it answered."
</script>

<script-output>
Queue state: ${Queue State}
Connected in ${_connect} ms, answered in ${_active} ms.
</script-output>
