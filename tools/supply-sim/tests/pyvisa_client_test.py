"""supply-sim's VXI-11 and socket servers as an independent client sees them: Debian's
pyvisa-py finds the VXI-11 instrument through the system's portmapper, reads its identity
and currents, gets a VISA time-out from a supply that does not answer, and clears one that
answers too late.

Run as: python3 pyvisa_client_test.py SUPPLY_SIM. Exits 77 (skipped) when rpcbind is not
running: the test command starts it."""

import re
import socket
import subprocess
import sys
import time
import unittest

import pyvisa

SUPPLY_SIM = sys.argv.pop(1)
IDENTITY = "Agilent Technologies,66309D,US00000309,A.03.01"


def rpcbind_running():
    try:
        with socket.create_connection(("127.0.0.1", 111), timeout=2):
            return True
    except OSError:
        return False


class Simulator:
    """supply-sim as a process, with the resource it prints."""

    def __init__(self, *options):
        self.process = subprocess.Popen([SUPPLY_SIM, "--model", "66309D", "--off-current", "2500", *options],
                                        stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"\((\S+)\)$", line.strip())
        if not match:
            self.process.kill()
            raise RuntimeError("supply-sim did not start: " + line)
        self.resource = match.group(1)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()


class PyvisaClient(unittest.TestCase):
    def setUp(self):
        self.rm = pyvisa.ResourceManager("@py")

    def tearDown(self):
        self.rm.close()

    def check_supply(self, instrument):
        instrument.timeout = 2000
        self.assertEqual(instrument.query("*IDN?"), IDENTITY + "\n")
        instrument.write("VOLT 3.8")
        instrument.write("OUTPUT ON")
        self.assertAlmostEqual(float(instrument.query("MEAS:CURR?")), 0.0025)
        self.assertEqual(instrument.query("SYST:ERR?").strip(), '0,"No error"')

    def test_vxi11_instrument_found_through_the_portmapper(self):
        with Simulator("--vxi11") as sim:
            self.assertEqual(sim.resource, "TCPIP0::127.0.0.1::inst0::INSTR")
            instrument = self.rm.open_resource("TCPIP::127.0.0.1::inst0::INSTR")
            self.check_supply(instrument)
            instrument.close()

    def test_vxi11_gateway_address(self):
        with Simulator("--vxi11", "--gpib-address", "7"):
            instrument = self.rm.open_resource("TCPIP0::127.0.0.1::gpib0,7::INSTR")
            self.check_supply(instrument)
            instrument.close()

    def test_vxi11_silent_supply_times_out(self):
        with Simulator("--vxi11", "--fault", "silent"):
            instrument = self.rm.open_resource("TCPIP::127.0.0.1::inst0::INSTR")
            instrument.timeout = 300
            with self.assertRaises(pyvisa.errors.VisaIOError) as raised:
                instrument.query("*IDN?")
            self.assertEqual(raised.exception.error_code, pyvisa.constants.StatusCode.error_timeout)
            instrument.close()

    def test_vxi11_clear_drops_a_late_answer(self):
        with Simulator("--vxi11", "--late", "600"):
            instrument = self.rm.open_resource("TCPIP::127.0.0.1::inst0::INSTR")
            instrument.timeout = 300
            with self.assertRaises(pyvisa.errors.VisaIOError):
                instrument.query("MEAS:CURR?")
            instrument.clear()
            time.sleep(0.6)
            self.assertEqual(instrument.query("*IDN?"), IDENTITY + "\n")
            instrument.close()

    def test_socket_server(self):
        with Simulator("--port", "0") as sim:
            instrument = self.rm.open_resource(sim.resource, read_termination="\n", write_termination="\n")
            instrument.timeout = 2000
            self.assertEqual(instrument.query("*IDN?"), IDENTITY)
            instrument.write("VOLT 3.8")
            instrument.write("OUTPUT ON")
            self.assertAlmostEqual(float(instrument.query("MEAS:CURR?")), 0.0025)
            instrument.close()


if __name__ == "__main__":
    if not rpcbind_running():
        print("rpcbind is not running on port 111: skipped (the test command starts it)")
        sys.exit(77)
    unittest.main()
