// An independent EtherNet/IP client against the stack: a ListIdentity broadcast through
// the library's Browser, then a session and Identity attribute 7 through SendRRData.
// Prints one line per finding; exits non-zero on any failure. Run only inside the test's
// network namespace.
'use strict';

const modules = process.argv[2];
const host = process.argv[3] || '127.0.0.1';
const { EthernetIP, Browser } = require(modules + '/st-ethernet-ip');
const { ENIP, CIP } = EthernetIP;
const { MessageRouter } = CIP;

function withTimeout(promise, ms, what) {
    let timer;
    return Promise.race([
        promise,
        new Promise((_, reject) => { timer = setTimeout(() => reject(new Error('timeout: ' + what)), ms); }),
    ]).finally(() => clearTimeout(timer));
}

async function listIdentity() {
    const browser = new Browser(51687, '0.0.0.0', true, 200);
    try {
        const device = await withTimeout(new Promise(resolve => browser.on('New Device', resolve)), 5000,
                                         'ListIdentity reply');
        console.log('IDENTITY vendor=' + device.vendorID + ' type=' + device.deviceType + ' product=' +
                    device.productCode + ' revision=' + device.revision + ' status=' + device.status +
                    ' serial=' + device.serialNumber + ' name=' + device.productName + ' state=' + device.state);
    } finally {
        browser.stop();
        browser.socket.close();
    }
}

async function readProductName() {
    const enip = new ENIP();
    const session = await enip.connect(host, 5000);
    if (!session) {
        throw new Error('RegisterSession refused');
    }
    console.log('SESSION ' + session);
    const reply = withTimeout(new Promise(resolve => enip.on('SendRRData Received', resolve)), 5000,
                              'SendRRData reply');
    const request = MessageRouter.build(0x0e, Buffer.from([0x20, 0x01, 0x24, 0x01, 0x30, 0x07]), Buffer.alloc(0));
    enip.write_cip(request);
    const items = await reply;
    const data = items.find(item => item.TypeID === 0xb2);
    if (!data) {
        throw new Error('no unconnected data item');
    }
    const mr = MessageRouter.parse(data.data);
    console.log('ATTR7 service=' + mr.service + ' status=' + mr.generalStatusCode + ' data=' + mr.data.toString('hex'));
    enip.destroy();
}

(async () => {
    await listIdentity();
    await readProductName();
    console.log('DONE');
    process.exit(0);
})().catch(e => {
    console.log('ERROR ' + e.message);
    process.exit(1);
});
