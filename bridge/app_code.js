// The page object ORVEL_native. Its natives are declared inside the members that
// use them, so that no other script can get hold of them.
var ORVEL_native;
if (typeof ORVEL_native !== 'object' || ORVEL_native === null) {
  ORVEL_native = {};
}
(function () {
  ORVEL_native.emit = function (eventHolder) {
    native function onEvent();
    if (eventHolder.event == "ComputerDetailsRequest") {
      ORVEL_native.sendPlatformInfo();
      return null;
    } else if (eventHolder.event == "SecurityDetails") {
      ORVEL_native.parseSecurityDetails(eventHolder.payload);
      return undefined;
    }
    return onEvent(eventHolder.event, eventHolder.payload);
  };

  ORVEL_native.bounce = function (m) {
    native function castle();
    return castle(m);
  };

  ORVEL_native.sendEvent = function (evt, payload) {
    if (typeof ORVEL === 'object' &&
        typeof ORVEL.eventBridge.receiver.emit === 'function') {
      ORVEL.eventBridge.receiver.emit(evt, payload);
    }
  };

  ORVEL_native.quit = function (code) {
    native function quit();
    return quit(code);
  };

  ORVEL_native.sendPlatformInfo = function () {
    native function sendPlatformInfo();
    sendPlatformInfo();
    return null;
  };

  ORVEL_native.parseSecurityDetails = function (payload) {
    native function parseSecurityDetails();
    parseSecurityDetails(payload);
    ORVEL.eventBridge.receiver.emit('SecurityDetailsUIT', null);
    return true;
  };

  ORVEL_native.initialize = function () {
    if (!ORVEL_native.isInitialized && typeof ORVEL === 'object' &&
        ORVEL.eventBridge && ORVEL.eventBridge.receiver &&
        typeof ORVEL.eventBridge.receiver.register === 'function') {
      ORVEL.eventBridge.receiver.register(ORVEL_native.emit);
      ORVEL_native.isInitialized = 1;
    }
  };
})();
